// Tests of the calculation language's tokenizer.
#include <gtest/gtest.h>

#include "moxela/internal/ccl/ccl_tokenizer.h"

namespace moxela::internal::ccl {
namespace {

// "kind:text" per token, blank-separated, or "error: ...".
std::string tokensText(std::string_view text) {
  // The whole outcome is flattened into one string, so a table row can expect a token list or a
  // failure in the same field.
  auto r = tokenize(text);
  if (!r.ok()) return "error: " + *r.error;
  std::string out;
  // The kind is written as its number, so the expected strings also pin the numeric values of the
  // token kinds. For "A" this gives "1:A 0:", where the closing entry of kind 0 has an empty text.
  for (const auto& t : r.value) out += (out.empty() ? "" : " ") + std::to_string(int(t.typ)) + ":" + t.value;
  return out;
}

// One input with its expected rendering by tokensText, either the token list or the full "error: "
// message.
struct Case {
  const char* text;
  const char* tokens;
};

// The rows fix where one token ends and the next begins. "2*-1" yields the single operator "*-",
// while the blanks in "2 * -1" keep "*" and "-" apart. A dot directly after a name, "@" or a
// closing bracket is a token of kind 14, as in "A.5", but "1.2.3" splits into the numbers "1.2"
// and ".3".
TEST(CclTokenizer, TokenKindsAndTexts) {
  const Case cases[] = {
      {"A > 1", "1:A 7:> 2:1 0:"},
      {"NEW('x') = A*2", "1:NEW 4:( 3:x 5:) 13:= 1:A 7:* 2:2 0:"},
      {"[B]", "10:B 0:"},
      {"['unit price']", "11:unit price 0:"},
      {"[\"a'b\"]", "11:a'b 0:"},
      {"[]", "10: 0:"},
      {"A || B && C & D", "1:A 7:|| 1:B 7:&& 1:C 7:& 1:D 0:"},
      {"a<=b>=c!=d==e<f>g!h", "1:a 7:<= 1:b 7:>= 1:c 7:!= 1:d 7:== 1:e 7:< 1:f 7:> 1:g 7:! 1:h 0:"},
      {"A.5", "1:A 14:. 2:5 0:"},
      {"x + .5", "1:x 7:+ 2:.5 0:"},
      {"1.2.3", "2:1.2 2:.3 0:"},
      {"(A).3", "4:( 1:A 5:) 14:. 2:3 0:"},
      {"@.0:4", "15:@ 14:. 2:0 17:: 2:4 0:"},
      {"[B].2", "10:B 14:. 2:2 0:"},
      {"A.#-1", "1:A 14:. 16:# 7:- 2:1 0:"},
      {"A.x", "1:A 14:. 1:x 0:"},
      {"2*-1", "2:2 7:*- 2:1 0:"},
      {"2 * -1", "2:2 7:* 7:- 2:1 0:"},
      {"1e5", "2:1 1:e5 0:"},
      {"007", "2:007 0:"},
      {"True true TRUE false null Null nil", "1:True 8:true 1:TRUE 8:false 9:null 1:Null 9:nil 0:"},
      {"'it\"s' \"it's\"", "3:it\"s 3:it's 0:"},
      {"'ñ'", "3:\xc3\xb1 0:"},
      {"col_1 x2 _y", "1:col_1 1:x2 1:_y 0:"},
      {"\xe9t\xe9", "1:\xe9t\xe9 0:"},
      {" \t\r\n\xa0\x85 ", "0:"},
      {"", "0:"},
      {"F(1, 2)", "1:F 4:( 2:1 6:, 2:2 5:) 0:"},
  };
  // The source text is appended to a failure because the loop runs on through the remaining rows,
  // and the token strings alone would not tell which row broke.
  for (const auto& c : cases) EXPECT_EQ(tokensText(c.text), c.tokens) << c.text;
}

// These messages are compared in full, so any change of wording in the tokenizer must be made here
// too.
TEST(CclTokenizer, Failures) {
  const Case cases[] = {
      {"'abc", "error: unclosed string starting with '"},
      {"\"abc", "error: unclosed string starting with \""},
      {"A | B", "error: invalid operator: single '|' is not supported, use '||' for logical OR"},
      {"A + [", "error: unclosed bracket at end of input"},
      {"[ B]", "error: expected ']' after column index reference"},
      {"[B", "error: expected ']' after column index reference"},
      {"['x", "error: unclosed string in bracket column reference"},
      {"['x'y]", "error: expected ']' after column name reference"},
  };
  for (const auto& c : cases) EXPECT_EQ(tokensText(c.text), c.tokens) << c.text;
  // Bytes with no meaning end tokenizing with an error of their own.
  for (const char* text : {"A ; B", "$", "~", "?", "{", "]", "`", "\\", "\xc3\xb1"})
    EXPECT_EQ(tokensText(text).rfind("error: ", 0), 0u) << text;
}

}  // namespace
}  // namespace moxela::internal::ccl
