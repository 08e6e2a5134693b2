// The compiler of one function body: registers, variables, and the expression and statement walkers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gointerp/compile/frame_layouts.h"
#include "gointerp/compile/program.h"
#include "gointerp/syntax/ast.h"
#include "gointerp/types/check.h"
#include "gointerp/vm/builder.h"

namespace gointerp::compile {

namespace tc = gointerp::types;
namespace sx = gointerp::syntax;
using RType = govalue::Type;
using vm::FunctionBuilder;
using vm::Op;
using RK = FunctionBuilder::RegKind;
using govalue::Kind;
using vm::Reg;

// e without the parentheses around it.
inline sx::Expr* unparen(sx::Expr* e) {
  while (auto* p = sx::As<sx::ParenExpr>(e)) e = p->x;
  return e;
}

// How a value of a runtime type sits in a register.
enum class Repr : uint8_t {
  W,   // one word, no references
  W2,  // two words, no references (complex128)
  R,   // one reference word
  I,   // interface
  B,   // record or array: a box reference with value semantics
};
Repr reprOf(const RType* t);
// Whether a literal of record type t computes all its values before it makes the record
// (records of a few one-word fields): it may then be built straight into a variable it reads.
bool builtValuesFirst(const RType* t);
RK regKindOf(Repr r);
// Copies parameters 1..n-1 of a forwarding body into the call window at w + i, cleared first.
void emitForwardedParams(FunctionBuilder& b, std::span<const RType* const> params, uint16_t w);

// What the compilation of one set of files shares.
// A generic function or method body to compile for one list of type arguments.
struct Instantiation {
  sx::FuncDecl* decl = nullptr;
  tc::Func* func = nullptr;
  std::vector<tc::TypeParam*> tparams;
  std::vector<tc::Type*> targs;
  std::string key;
};

struct UnitContext {
  Program& prog;
  tc::Package& pkg;
  const tc::Info& info;
  // Local variables that live in heap cells: captured by closures or with their address taken.
  std::unordered_set<const tc::Var*> cellVars;
  // Generic bodies still to compile, and the keys already requested.
  std::vector<Instantiation> pending;
  std::unordered_set<std::string> requested;
  std::unordered_set<const tc::Named*> instancesSeen;  // generic type instances whose methods were requested
  std::unordered_set<const RType*> promotedDone;        // record types whose promoted methods are attached
  std::unordered_map<const tc::Func*, bool> readOnlyRecv;  // methods that never change their receiver
  std::unordered_map<const tc::Func*, bool> keptRecv;      // pointer methods that never reassign theirs
  // Variables the compiler adds (the state of range loops over functions), keyed by node and role.
  std::map<std::pair<const sx::Node*, int>, std::unique_ptr<tc::Var>> hiddenVars;
  tc::Var* hiddenVar(const sx::Node* n, int role, tc::Type* t);
  PackageMemo memo;
};

// The state of a range loop over a function, kept in its hidden variable: what the body
// did last, which the loop acts on once the iterator returns.
inline constexpr int64_t kRangeRunning = 0;     // the body may be called
inline constexpr int64_t kRangeBreak = 1;       // the body said stop: break
inline constexpr int64_t kRangeReturn = -1;     // return with the values left in the hidden results
inline constexpr int64_t kRangeDone = -2;       // the loop is over
inline constexpr int64_t kRangeBareReturn = -3;  // return without values
inline constexpr int64_t kRangeExitBase = 2;    // kRangeExitBase + i: branch to exits[i]

// Whether r ranges over an iterator function: its body compiles as the yield closure.
bool isRangeOverFunc(const tc::Info& info, sx::RangeStmt* r);

// Local arrays declared without a value in body (outside function literals) and then only
// indexed, read or assigned element by element, or given to len and cap: nothing else can
// reach their elements, so their writes can be tracked (see vm::ZeroedArrays).
std::unordered_set<const tc::Var*> indexOnlyLocalArrays(const tc::Info& info, sx::Node* body);

class FuncCompiler {
 public:
  FuncCompiler(UnitContext& unit, std::string name, const RType* signature, FuncCompiler* parent);
  // Type arguments for the type parameters of the body being compiled (generic instances).
  void setTypeArgs(std::vector<tc::TypeParam*> tparams, std::vector<tc::Type*> targs);
  void setSignature(const RType* sig) { signature_ = sig; }
  // The file the body comes from: instructions then carry its lines (runtime.Caller, tracebacks).
  void setSource(const syntax::SourceFile* source) { source_ = source; }
  // The body only reads its record receiver: callers lend it (see vm::Proto::borrowsReceiver).
  void setBorrowedReceiver(bool on) { borrowedReceiver_ = on; }
  bool borrowedReceiver() const { return borrowedReceiver_; }
  // The checker type t with this body's type arguments substituted.
  tc::Type* subst(tc::Type* t);
  // The slot of a (possibly generic) function or method called through ident id; queues generic bodies.
  vm::FuncSlot* slotFor(tc::Func* f, const sx::Ident* id, tc::Type* recvType);

  // A function body. params include the receiver first; results may be unnamed (null vars).
  std::shared_ptr<vm::Proto> compileFunction(const std::vector<tc::Var*>& params, const std::vector<tc::Var*>& results,
                                             sx::BlockStmt* body);
  // Code without parameters: `emit` produces it (package initialisers, top-level statements).
  std::shared_ptr<vm::Proto> compileCode(const std::function<void(FuncCompiler&)>& emit);

  // --- Used by the walkers (expr.cpp, stmt.cpp, call.cpp) ---
  UnitContext& unit;
  FunctionBuilder* b = nullptr;

  const RType* rtype(tc::Type* t);
  const RType* typeOf(sx::Expr* e);
  tc::Type* ctypeOf(sx::Expr* e);

  uint16_t temp(const RType* t);
  uint16_t temp(RK kind);
  size_t markTemps() const { return tempsInUse_.size(); }
  void releaseTemps(size_t mark);

  // Call windows sit above every local and temporary register.
  uint16_t window(uint16_t n);
  void releaseWindow(uint16_t w) { windowTop_ = w - windowBase_; }

  // Variables.
  struct VarLoc {
    uint16_t reg;
    bool cell;  // the register holds a pointer to the variable's cell
    const RType* type;
  };
  VarLoc declareVar(tc::Var* v);
  const VarLoc* findVar(tc::Var* v);
  // Where v is now: a local register, an upvalue loaded into a temporary, or a package variable's cell.
  VarLoc varLoc(tc::Var* v);
  bool isCellVar(tc::Var* v) const { return unit.cellVars.count(v) != 0; }
  // Whether a closure capturing v holds a reference (its cell, or a reference value).
  bool capturesReference(tc::Var* v);

  // Expressions (expr.cpp).
  uint16_t expr(sx::Expr* e);                 // the value in some register; do not change it
  void exprTo(sx::Expr* e, uint16_t dst);     // an independent copy of the value into dst
  void exprToWindow(sx::Expr* e, uint16_t w, const RType* asType);  // into a cleared window register
  void convertTo(uint16_t src, const RType* from, const RType* to, uint16_t dst);
  // *(*[N]T)(slice) read as a copy into dst; false when st is not of that form.
  bool sliceArrayPointerRead(sx::StarExpr* st, uint16_t dst);
  void move(const RType* t, uint16_t dst, uint16_t src);   // value copy between registers
  void take(const RType* t, uint16_t dst, uint16_t src);   // ownership move (src is a window register)
  void loadConst(const tc::Constant& c, const RType* t, uint16_t dst);
  void condJump(sx::Expr* cond, bool jumpIf, FunctionBuilder::Label to);
  // The value of e converted to target (concrete to interface) into dst.
  void valueTo(sx::Expr* e, uint16_t dst, const RType* target);
  void arith(sx::Token op, const RType* t, uint16_t dst, uint16_t x, uint16_t y, const RType* countType);
  void compare(sx::Token op, const RType* t, uint16_t dst, uint16_t x, uint16_t y);
  void binary(sx::BinaryExpr* e, uint16_t dst);
  bool isNilExpr(sx::Expr* e);
  // For x == nil and x != nil where nil is one word of zeros in x's representation:
  // the other operand (its first word alone decides), else null.
  sx::Expr* nilTestOperand(sx::BinaryExpr* e);
  // A string constant compared with a value of string type t: loaded without a count into a
  // plain register (0xFFFF when e is not one). The constant table keeps it alive.
  uint16_t borrowedStringConstant(sx::Expr* e, const RType* t);
  void opAssign(sx::Expr* lhs, sx::Token op, sx::Expr* rhs);  // rhs null: ++ or --
  void compositeLit(sx::CompositeLit* e, uint16_t dst);
  void compositeLitAs(sx::CompositeLit* e, tc::Type* ct, uint16_t dst);
  // Whether e names a variable held in register reg (not through a cell).
  bool readsRegister(sx::Expr* e, uint16_t reg);
  // The values of a multi-valued expression (call or comma-ok form) in temporaries, with their types.
  std::vector<uint16_t> multiValue(sx::Expr* rhs, std::vector<const RType*>* types);
  void addressOf(sx::Expr* x, uint16_t dst);
  // A register holding (possibly borrowing) the box of the record or array x denotes.
  // borrow: as place's, for a box read at once.
  uint16_t boxOf(sx::Expr* x, bool borrow = false);

  // Assignable places.
  struct Place {
    enum Kind { Reg, Field, SliceElem, ArrayElem, MapElem, Deref, Blank } kind = Blank;
    uint16_t base = 0, index = 0;  // registers (Field: base box and word offset in index)
    const RType* type = nullptr;   // type of the stored value
    const RType* mapType = nullptr;
    bool aliased = true;           // Reg places: other references to a record variable's box may exist
    uint16_t written = 0xFFFF;     // ArrayElem places of a tracked array: the register of its written range
  };
  // The address of an addressable place; boxed: the place holds a reference to its value's box.
  void addressOfPlace(const Place& p, bool boxed, uint16_t dst);
  // borrow: the place is read at once, before any other code runs, so a slice held in a
  // variable's cell may be read from the cell without a count (see borrowedSliceOf).
  Place place(sx::Expr* e, bool borrow = false);
  void store(const Place& p, uint16_t src);
  uint16_t loadPlace(const Place& p);
  // Loads a copy of the place's value into dst (which holds a value of its type).
  void loadPlaceInto(const Place& p, uint16_t dst);

  // Calls (call.cpp). Returns the first result register (results are consecutive temps), or 0xFFFF.
  // With dst, a single result goes straight there.
  std::vector<uint16_t> call(sx::CallExpr* e, uint16_t dst = 0xFFFF);
  // With dst, a result of len or cap goes straight there.
  uint16_t builtinCall(sx::CallExpr* e, tc::BuiltinId id, std::vector<uint16_t>* multi, uint16_t dst = 0xFFFF);
  void goOrDefer(sx::CallExpr* e, bool isGo);
  // Inlining (inline.cpp): the expression f's body returns, when the body is only that return
  // and the expression cannot panic, call or write; else null.
  sx::Expr* inlinableResult(tc::Func* f);
  // Compiles the static call e of f in place, guarded against a later declaration of f; false
  // when f is not inlined. The result is in *out (dstReg when given).
  bool inlineCall(sx::CallExpr* e, tc::Func* f, sx::SelectorExpr* methodSel, const tc::Selection* sel,
                  vm::FuncSlot* slot, uint16_t dstReg, uint16_t* out);
  // The native call a static call forwards to (native_forward.cpp), after its window w is filled
  // as for the call; results in temporaries, none when discarded.
  std::vector<uint16_t> forwardedNativeCall(const NativeForward& f, const vm::Native& entry, tc::Signature* sig,
                                            uint16_t w, uint16_t dstReg, bool discard);
  // Set by a statement that only calls: the next call's results are not used.
  bool discardNextCallResults = false;
  void builtinThunk(sx::CallExpr* e, tc::BuiltinId id, bool isGo);
  FunctionBuilder methodExprBuilder(sx::SelectorExpr* sel, std::vector<const RType*>& ps,
                                    std::vector<const RType*>& rs);
  void derefThunk(sx::SelectorExpr* sel, const RType* valT, vm::FuncSlot* slot, govalue::FuncObj* fn, uint16_t r);
  // True when the receiver was lent (see vm::Proto::borrowsReceiver), which lend allows.
  bool receiverTo(sx::SelectorExpr* sel, const tc::Selection* s, tc::Func* m, uint16_t w, bool share = true,
                  bool lend = false);
  // Whether a direct call of m selected by sel can lend its receiver (see vm::Proto::borrowsReceiver).
  bool lendableReceiver(sx::SelectorExpr* sel, const tc::Selection* s, tc::Func* m);
  struct EmbeddedField embeddedField(sx::SelectorExpr* sel, const tc::Selection* s);
  void argumentsTo(sx::CallExpr* e, tc::Signature* sig, uint16_t w);
  // Where a call's variadic elements go: the slice's window slot, an index register, the element type.
  struct VariadicSlice {
    uint16_t slot = 0;
    uint16_t index = 0;
    const RType* elem = nullptr;
  };
  VariadicSlice variadicSlice(tc::Signature* sig, uint16_t w, size_t extra);
  // The function value for e in a register (closures, method values, natives).
  uint16_t funcValue(sx::Expr* e);

  // Statements (stmt.cpp).
  void stmt(sx::Stmt* s);
  void block(sx::NodeList<sx::Stmt> list);
  void assign(sx::NodeList<sx::Expr> lhs, sx::NodeList<sx::Expr> rhs, bool define);
  void assignReg(const Place& p, uint16_t src, const RType* from);
  Place defineOrPlace(sx::Expr* lhs, bool define);
  bool appendInPlace(sx::Expr* lhs, sx::Expr* rhs, uint16_t reg);
  // s[i], s[j] = s[j], s[i] on a slice variable: the elements swap in place (SlSwap).
  bool swapInPlace(sx::NodeList<sx::Expr> lhs, sx::NodeList<sx::Expr> rhs);
  Place stablePlace(Place p);
  // As stablePlace for the left side l of a parallel assignment, given the places stored to before it:
  // operands held in a variable's own register stay as they are unless one of those stores writes it.
  Place stablePlace(Place p, sx::Expr* l, const std::vector<Place>& before);
  bool isOwnRegisterOf(sx::Expr* x, uint16_t reg);
  void varDecl(sx::GenDecl* d);
  // Borrowed element reads (borrowed_reads.cpp): the variable s, the first of a block's
  // statements, defines by reading a reference out of a slice when the rest of the block only
  // reads (see there), else null. Its register holds the element without a count.
  tc::Var* borrowableRead(sx::Stmt* s, sx::NodeList<sx::Stmt> rest);
  // Compiles as, when it defines a variable found borrowable; false otherwise.
  bool borrowedRead(sx::AssignStmt* as);
  // The value variable r defines, ranging over a slice, when its body only reads as the rest
  // of a borrowed read's block does; else null. Each element is read into it without a count.
  tc::Var* borrowableRangeValue(sx::RangeStmt* r);
  // Whether e only reads (no calls but len, cap and numeric conversions; see borrowed_reads.cpp).
  bool readOnlyExpr(sx::Expr* e);
  // For the slice operand x of an element read whose index only reads: a register borrowing
  // the slice when x names a variable in a cell (captured or global), else 0xFFFF.
  uint16_t borrowedSliceOf(sx::Expr* x, sx::Expr* index);
  void returnStmt(sx::ReturnStmt* r);
  // The values of a return statement's results, converted to types, in temporaries.
  std::vector<uint16_t> returnValues(sx::ReturnStmt* r, const std::vector<const RType*>& types);
  // Leaves the function with these result values (none: a bare return).
  void returnRegs(const std::vector<uint16_t>& vals);
  void forStmt(sx::ForStmt* f);
  struct CountedLoop {
    uint16_t counter = 0xFFFF;  // register of i (0xFFFF: not a counted loop)
    uint16_t limit = 0;         // register of n or s, or the constant's index
    Op op = Op::Nop;            // the instruction closing the loop: ForLoopIK, ForLoopI, ForLoopLen(S)
  };
  CountedLoop countedLoop(sx::ForStmt* f);
  void rangeStmt(sx::RangeStmt* r);
  void rangeLoopBody(sx::RangeStmt* r, FunctionBuilder::Label top, FunctionBuilder::Label next,
                     FunctionBuilder::Label end, Op stepOp = Op::Nop, uint16_t counter = 0, uint16_t by = 0);
  void switchStmt(sx::SwitchStmt* s);
  void typeSwitchStmt(sx::TypeSwitchStmt* s);
  void selectStmt(sx::SelectStmt* s);
  void branch(sx::BranchStmt* br);
  void branchTo(sx::Token tok, std::string_view label);

  // Range loops over iterator functions (range_func.cpp): the body is a closure that the
  // iterator calls; what it does to the enclosing function (break, continue or goto out of
  // the loop, return, defer) it leaves in hidden variables the loop then acts on.
  struct RangeFuncExit {
    sx::Token tok;  // Break, Continue or Goto
    std::string_view label;
  };
  struct RangeFuncBody {
    std::string_view label;             // the loop's label, or empty
    tc::Var* state = nullptr;           // see kRange* in range_func.cpp
    tc::Var* depth = nullptr;           // frame depth of the function owning deferred calls
    std::vector<tc::Var*> results;      // a return's values
    std::vector<RangeFuncExit> exits;   // branches to targets outside the body, by state code
    std::unordered_set<std::string_view> innerLabels;
  };
  void rangeFunc(sx::RangeStmt* r, tc::Signature* iter);
  std::shared_ptr<vm::Proto> compileRangeBody(sx::RangeStmt* r, tc::Signature* yield);
  void leaveRangeBody(int64_t state);
  // After a defer statement: in a range body, the call belongs to the enclosing function.
  void deferEmitted();
  Place varPlace(tc::Var* v);
  void storeInt(tc::Var* v, int64_t value);
  void bindParamsAndResults(const std::vector<tc::Var*>& params, const std::vector<tc::Var*>& results);
  RangeFuncBody* rangeFunc_ = nullptr;
  std::vector<tc::Type*> resultCTypes_;  // of the function a return statement leaves
  void pushLoop(sx::Stmt* s, FunctionBuilder::Label brk, FunctionBuilder::Label cont, bool isLoop);

 private:
  friend struct StmtWalker;
  void emitReturnSequence();
  // Tracked local arrays (see indexOnlyLocalArrays): those of this body, and the registers
  // of the ones declared so far with their written ranges.
  void chooseTrackedArrays(sx::Node* body);
  void recycleTrackedArrays();
  std::unordered_set<const tc::Var*> trackedArrays_;
  std::unordered_map<const tc::Var*, uint16_t> writtenRegs_;
  std::vector<std::pair<uint16_t, uint16_t>> trackedRegs_;
  std::shared_ptr<vm::Proto> compileTwice(const std::function<void()>& body, uint16_t numResults,
                                          const std::function<void()>& prologue);

  // The layout a body of a package compiled before had, to compile it in one pass (null if none).
  std::optional<FrameLayout> rememberedLayout();
  std::string name_;
  const RType* signature_;
  FuncCompiler* parent_;
  sx::FuncLit* literal_ = nullptr;  // the function literal being compiled, if it is one
  std::vector<tc::Var*> outerVars_;  // of literal_: the enclosing functions' variables it names
  const syntax::SourceFile* source_ = nullptr;
  std::unordered_map<const tc::Var*, VarLoc> vars_;
  // Variables whose register borrows a slice element; the register after it counts the
  // element while other goroutines run (see vm SlGetRB).
  std::unordered_set<const tc::Var*> borrowedVars_;
  // Temporaries: free lists per kind and those in use, in allocation order.
  std::vector<uint16_t> freeTemps_[3];
  std::vector<std::pair<uint16_t, RK>> tempsInUse_;
  uint32_t windowBase_ = 0x4000;
  uint32_t windowTop_ = 0;
  uint32_t windowMax_ = 0;
  int closureCount_ = 0;
  std::vector<tc::TypeParam*> tparams_;
  std::vector<tc::Type*> targs_;
  bool anyDefer_ = true;  // from the first pass: whether the body has a defer statement
  bool borrowedReceiver_ = false;
  std::string_view pendingLabel_;
  std::unordered_map<std::string_view, FunctionBuilder::Label> gotoLabels_;
  FunctionBuilder::Label gotoLabel(std::string_view label);

 public:
  // Function results and control flow, for return and branch statements.
  std::vector<VarLoc> resultVars;
  std::vector<const RType*> resultTypes;
  bool hasDefer = false;
  FunctionBuilder::Label returnLabel{};
  struct LoopLabels {
    std::string_view label;  // the statement's label, or empty
    FunctionBuilder::Label breakTo{}, continueTo{};
    bool isLoop = false;
  };
  std::vector<LoopLabels> loops;
  FunctionBuilder::Label* fallthroughTo = nullptr;
  // Captured variables from the enclosing function: upvalue indexes.
  std::vector<vm::Proto::Capture> captures;
  std::unordered_map<const tc::Var*, uint16_t> upvalueIndex;
  std::vector<tc::Var*> upvalueVars_;  // in upvalue order
  std::vector<tc::Var*> prevUpvalueVars_;  // from the previous pass: loaded once at entry
  std::unordered_map<const tc::Var*, uint16_t> upvalueRegs_;
  uint16_t upvalue(tc::Var* v);
};

// The run-time descriptor of a checker type (named types get one descriptor each, cached on the type).
const RType* runtimeType(tc::Type* t);

// The parameters (receiver first) or results of a function as its body refers to them.
std::vector<tc::Var*> declaredVars(const tc::Info& info, sx::FieldList* recvList, sx::FuncType* ftype,
                                   tc::Signature* sig, bool results);

// What a call of f forwards to, when its body (params: receiver first) is a native forward.
std::optional<NativeForward> nativeForwardOf(const UnitContext& u, tc::Func* f, const std::vector<tc::Var*>& params,
                                             sx::BlockStmt* body);

// Whether method f (declared in source) never changes, addresses or captures its receiver.
bool receiverReadOnly(UnitContext& u, tc::Func* f);
// Whether pointer method f (declared in source) never assigns, addresses or captures its receiver variable.
bool receiverKept(UnitContext& u, tc::Func* f);

// Attaches forwarding methods for the methods promoted through outer's embedded fields.
void attachPromotedMethods(Program& prog, govalue::Type* outer);
// Forgets that t's method name was promoted (true if it was): a method declared on t itself
// replaces a forwarder attached before the declaration was compiled.
bool dropPromotedMethod(const RType* t, const std::string& name);

// Names and helpers shared by the walkers.
std::string funcKey(const tc::Func* f);
// Field i of a record type: its word offset.
uint32_t fieldOffset(const RType* structType, int index);

}  // namespace gointerp::compile
