// Workbook model over the zip archive: workbook.xml, its relations, shared strings, styles, sheets.
#include "platform/xlsx/workbook.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <unistd.h>

#include "platform/xlsx/number_format.h"

namespace platform::xlsx {

namespace {

// Root namespace of the sheet parts that mergedSheetXml builds from nothing. Sheets read from an
// archive keep the root element they already have.
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Written into new sheet parts, and compared against the xmlns declarations in addSheet to find
// which prefix a workbook uses for relation ids.
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kSheetRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char* kSheetContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// zip_discard closes the archive without writing anything back, which fits a source opened with
// ZIP_RDONLY over a memory buffer.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// Local name of an element ("x:row" -> "row"), so prefixed documents from other producers read too.
std::string_view localName(const pugi::xml_node& n) {
  std::string_view name = n.name();
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// First child element with that local name. A missing child gives a null node, and pugixml lets
// null nodes be searched like empty ones, so calls such as child(child(a, "x"), "y") need no
// checks in between.
pugi::xml_node child(const pugi::xml_node& parent, std::string_view name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && localName(c) == name) return c;
  return {};
}

// Matching by local name lets "id" find "r:id" whatever the prefix is. A missing attribute and an
// empty one both come back as an empty string, so callers cannot tell them apart.
std::string attr(const pugi::xml_node& n, std::string_view local) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name = a.name();
    size_t colon = name.find(':');
    std::string_view l = colon == std::string_view::npos ? name : name.substr(colon + 1);
    if (l == local) return a.value();
  }
  return {};
}

// XML booleans may be written either way. An empty string, which is what attr gives for a missing
// attribute, counts as false.
bool truthy(std::string_view v) { return v == "1" || v == "true"; }

// Text of a string item: its own <t>, or the <t> of each rich-text run (phonetic runs left out).
std::string stringItemText(const pugi::xml_node& si) {
  std::string out;
  for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
    std::string_view n = localName(c);
    if (n == "t") out += c.text().get();
    else if (n == "r") out += child(c, "t").text().get();
  }
  return out;
}

// Column number of a cell reference ("BC12" -> 55); 0 when it has no letters.
int columnOf(std::string_view ref) {
  // Letters are digits from 1 to 26 with no zero: for "BC", B gives 2, then 2 * 26 + 3 = 55.
  int col = 0;
  for (char c : ref) {
    if (c >= 'A' && c <= 'Z') col = col * 26 + (c - 'A' + 1);
    else if (c >= 'a' && c <= 'z') col = col * 26 + (c - 'a' + 1);
    else break;
    // Tested after each letter, so a long run of letters stops here before the int could overflow.
    // 16384 is column XFD, the last one a sheet may have.
    if (col > 16384) return 0;
  }
  return col;
}

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD: a workbook part must be valid
// UTF-8 XML, and one stray byte would make the whole workbook unreadable to other programs.
std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the sequence length. A stray continuation byte or a lead
    // of 0xF8 and above gives 0 and is rejected.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= text.size();
    // Keeps only the payload bits of the lead byte; each continuation byte then shifts in six
    // more, so that the finished code point can be range-checked.
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
    ok = ok && !(len == 2 && cp < 0x80) && !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
         !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
    if (ok) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped after a bad sequence, so valid text right behind it survives: the
      // bytes E2 41 become U+FFFD followed by "A".
      ++i;
    }
  }
  return out;
}

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // The cast to unsigned matters where char is signed: bytes of multi-byte UTF-8 characters
      // would be negative, compare below 0x20 and be dropped.
      default:
        // Control characters other than tab and line breaks are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out.push_back(c);
    }
  }
}

// Raw format adds no indentation between elements. The default parse drops the XML declaration
// that was read, so pugixml writes one of its own here.
std::string docText(const pugi::xml_document& doc) {
  std::ostringstream os;
  doc.save(os, "", pugi::format_raw, pugi::encoding_utf8);
  return os.str();
}

// Keeps the trailing slash ("xl/workbook.xml" gives "xl/") and is empty for a part at the root, so
// callers can append a name directly or cut the folder off with substr(dir.size()).
std::string dirOf(std::string_view part) {
  size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? "" : std::string(part.substr(0, slash + 1));
}

// Resolves a relationship target against the folder of the part that holds the relations.
std::string resolveTarget(std::string_view baseDir, std::string_view target) {
  // A leading slash means the target counts from the archive root. It is cut off because zip entry
  // names are stored without it.
  std::string path = target.starts_with('/') ? std::string(target.substr(1)) : std::string(baseDir) + std::string(target);
  std::vector<std::string> parts;
  std::string piece;
  std::istringstream in(path);
  while (std::getline(in, piece, '/')) {
    if (piece.empty() || piece == ".") continue;
    // With base "xl/", the target "../media/a.xml" ends as "media/a.xml". A ".." at the root is
    // ignored, so a path cannot climb out of the archive.
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(piece);
    }
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

// Has no entry for worksheets; addSheet appends an Override for each one to the parsed copy in
// typesDoc.
const char* kNewContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";
const char* kNewRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
// The sheet list starts empty and is filled by addSheet. The r prefix is declared here already, so
// addSheet finds it and does not add a declaration.
const char* kNewWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets/></workbook>)";
// rId1 is taken by the styles, so the first sheet of a new workbook gets rId2.
const char* kNewWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";
// Holds a single cell format, index 0, which a cell without a style attribute uses. The first two
// fills, none and gray125, are reserved by spreadsheet programs and have to stay in this order.
const char* kNewStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

}  // namespace

// Works from the last letter to the first. The - 1 in both steps is there because the digits run
// from 1 to 26: 28 gives remainder 1, "B", then 27 / 26 = 1, "A", so "AB"; 26 gives "Z" and stops.
// Zero or less gives an empty string.
std::string columnName(int column) {
  std::string out;
  while (column > 0) {
    int r = (column - 1) % 26;
    out.insert(out.begin(), char('A' + r));
    column = (column - 1) / 26;
  }
  return out;
}

std::string cellName(int column, int row) { return columnName(column) + std::to_string(row); }

struct SheetInfo {
  std::string name;
  std::string part;  // zip entry name of the sheet
  // The ordering of both maps is relied on: mergedSheetXml walks them in step with the rows and
  // cells of the document. save leaves them in place, so a later save applies them again to the
  // original part.
  std::map<int, std::map<int, std::string>> edits;  // row -> column -> text written since opening
  // Such a sheet has no entry in the archive; its XML comes from the edits alone.
  bool isNew = false;
};

// Lives behind a pointer, so moving a Workbook does not move the bytes that the open zip refers
// to.
struct Workbook::State {
  OpenOptions options;
  std::string archiveBytes;  // the original file; empty for a new workbook
  // Reads straight from archiveBytes, so it must be closed before them. Members are destroyed in
  // reverse order, which is why it is declared after the bytes.
  ZipPtr zip;
  uint64_t bytesRead = 0;
  std::map<std::string, std::string> changed;  // parts rewritten on save
  std::string workbookPart = "xl/workbook.xml";
  // Kept parsed for the life of the workbook. Edits change these trees, and save writes out a tree
  // only when its dirty flag below is set.
  pugi::xml_document workbookDoc, relsDoc, typesDoc;
  bool workbookDirty = false, relsDirty = false, typesDirty = false;
  std::vector<SheetInfo> sheets;
  // The sheet names again, in the same order as sheets, so that sheetNames can return a reference.
  // Adding or renaming a sheet must update both.
  std::vector<std::string> names;
  // Read on first use.
  bool loadedShared = false, loadedStyles = false, date1904 = false;
  std::vector<std::string> shared;
  std::vector<std::string> xfFormats;  // cell style index -> format code

  // Sees parts in changed and in the archive, but not sheets added since opening, whose XML does
  // not exist until it is needed. addSheet therefore checks the sheet list as well.
  bool hasPart(const std::string& name) const {
    if (changed.count(name)) return true;
    return zip && zip_name_locate(zip.get(), name.c_str(), 0) >= 0;
  }

  // Returns an error text, empty on success. Parts in changed win over the archive; for a new
  // workbook they are the only source, as zip is null.
  std::string readPart(const std::string& name, std::string& out) {
    if (auto it = changed.find(name); it != changed.end()) {
      out = it->second;
      return {};
    }
    if (!zip) return "missing part " + name;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip.get(), name.c_str(), 0, &st) != 0) return "missing part " + name;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      return "the workbook is encrypted";
    uint64_t cap = options.maxPartBytes;
    auto tooLarge = [&] {
      return "part " + name + " expands beyond " + std::to_string(cap) +
             " bytes; the file is refused as a possible zip bomb";
    };
    // A declared size over the limit is refused before anything is inflated. The loop below
    // applies the same limit to the real output.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > cap) return tooLarge();
    zip_file_t* f = zip_fopen(zip.get(), name.c_str(), 0);
    if (!f) return std::string("cannot read part ") + name + ": " + zip_strerror(zip.get());
    out.clear();
    char buf[1 << 16];
    std::string err;
    for (;;) {
      zip_int64_t n = zip_fread(f, buf, sizeof buf);
      if (n < 0) {
        err = std::string("damaged part ") + name + ": " + zip_file_strerror(f);
        break;
      }
      if (n == 0) break;
      // The limits are checked after each append, so the text can pass the cap by at most one
      // buffer, 65536 bytes, before the part is refused.
      out.append(buf, size_t(n));
      bytesRead += uint64_t(n);
      // Declared sizes can lie: count what actually comes out.
      if (out.size() > cap || bytesRead > cap * 4) {
        err = tooLarge();
        break;
      }
    }
    // Errors inside the loop break out instead of returning, so the entry is closed on every path.
    zip_fclose(f);
    return err;
  }

  // The document is parsed in place and its names and values point into buffer. The caller must
  // keep the buffer alive and unchanged for as long as it uses doc.
  std::string parse(const std::string& name, pugi::xml_document& doc, std::string& buffer) {
    if (std::string err = readPart(name, buffer); !err.empty()) return err;
    // Default options: document type declarations are skipped, so no entity is ever expanded.
    pugi::xml_parse_result r = doc.load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_default);
    if (!r) return "damaged part " + name + ": " + r.description();
    return {};
  }

  std::string loadStructure() {
    std::string buf, relsBuf, typesBuf;
    // The root relations name the workbook part; fall back to the usual place.
    pugi::xml_document rootRels;
    std::string rootBuf;
    // A missing or damaged root relations part is tolerated: workbookPart then keeps its default
    // and the check below decides.
    if (hasPart("_rels/.rels") && parse("_rels/.rels", rootRels, rootBuf).empty()) {
      for (pugi::xml_node r : rootRels.document_element().children()) {
        // Comparing only the end of the type accepts both the transitional and the strict form of
        // the relationship URI.
        if (attr(r, "Type").ends_with("/officeDocument")) workbookPart = resolveTarget("", attr(r, "Target"));
      }
    }
    if (!hasPart(workbookPart)) return "not an XLSX workbook (no workbook part)";
    std::string wbText;
    if (std::string err = readPart(workbookPart, wbText); !err.empty()) return err;
    // load_buffer makes its own copy, unlike parse. The three documents in State outlive the local
    // texts they are read from.
    if (!workbookDoc.load_buffer(wbText.data(), wbText.size())) return "damaged part " + workbookPart;
    // For "xl/workbook.xml" this gives "xl/_rels/workbook.xml.rels".
    std::string relsPart = dirOf(workbookPart) + "_rels/" + workbookPart.substr(dirOf(workbookPart).size()) + ".rels";
    std::string relsText;
    if (std::string err = readPart(relsPart, relsText); !err.empty()) return err;
    if (!relsDoc.load_buffer(relsText.data(), relsText.size())) return "damaged part " + relsPart;
    std::string typesText;
    if (std::string err = readPart("[Content_Types].xml", typesText); !err.empty()) return err;
    if (!typesDoc.load_buffer(typesText.data(), typesText.size())) return "damaged part [Content_Types].xml";

    // Relation id to zip entry name. The sheet elements carry only the id, so this map is what
    // leads from a sheet name to its part.
    std::map<std::string, std::string> targets;
    for (pugi::xml_node r : relsDoc.document_element().children())
      targets[attr(r, "Id")] = resolveTarget(dirOf(workbookPart), attr(r, "Target"));
    pugi::xml_node wb = workbookDoc.document_element();
    date1904 = truthy(attr(child(wb, "workbookPr"), "date1904"));
    for (pugi::xml_node sh : child(wb, "sheets").children()) {
      if (localName(sh) != "sheet") continue;
      SheetInfo info;
      info.name = attr(sh, "name");
      auto it = targets.find(attr(sh, "id"));
      // Only the relation is checked here. Whether the part itself exists shows up when the sheet
      // is first read.
      if (it == targets.end()) return "damaged workbook: sheet " + info.name + " has no part";
      info.part = it->second;
      names.push_back(info.name);
      sheets.push_back(std::move(info));
    }
    return {};
  }

  void loadSharedStrings() {
    if (loadedShared) return;
    // Set before reading, so the part is looked for only once.
    loadedShared = true;
    for (pugi::xml_node r : relsDoc.document_element().children()) {
      if (!attr(r, "Type").ends_with("/sharedStrings")) continue;
      std::string buf;
      pugi::xml_document doc;
      if (!parse(resolveTarget(dirOf(workbookPart), attr(r, "Target")), doc, buf).empty()) return;
      // Cells refer to strings by position, so an empty item must be pushed as well; skipping it
      // would shift all later indexes.
      for (pugi::xml_node si : doc.document_element().children())
        if (localName(si) == "si") shared.push_back(stringItemText(si));
    }
  }

  void loadStyles() {
    if (loadedStyles) return;
    loadedStyles = true;
    for (pugi::xml_node r : relsDoc.document_element().children()) {
      if (!attr(r, "Type").ends_with("/styles")) continue;
      std::string buf;
      pugi::xml_document doc;
      if (!parse(resolveTarget(dirOf(workbookPart), attr(r, "Target")), doc, buf).empty()) return;
      // Formats defined by the workbook, by id. They are looked up first and take precedence over
      // a built-in format with the same id.
      std::map<int, std::string> custom;
      pugi::xml_node root = doc.document_element();
      for (pugi::xml_node f : child(root, "numFmts").children())
        custom[std::atoi(attr(f, "numFmtId").c_str())] = attr(f, "formatCode");
      // One entry is pushed per child, in document order, because the s attribute of a cell is an
      // index into this list. A missing numFmtId reads as 0.
      for (pugi::xml_node xf : child(root, "cellXfs").children()) {
        int id = std::atoi(attr(xf, "numFmtId").c_str());
        auto it = custom.find(id);
        xfFormats.push_back(it != custom.end() ? it->second : std::string(builtinFormatCode(id)));
      }
    }
  }

  // The pointer refers into the sheets vector and must not be kept across addSheet, which may
  // reallocate it.
  SheetInfo* sheet(std::string_view name) {
    for (SheetInfo& s : sheets)
      if (s.name == name) return &s;
    return nullptr;
  }

  // Text of a cell as a user would see it. The shared strings and styles must be loaded first,
  // which readRows does.
  std::string displayed(const pugi::xml_node& c) {
    std::string type = attr(c, "t");
    pugi::xml_node v = child(c, "v");
    // Comes before the test for a value, because an inline string keeps its text in an "is"
    // element and has no "v".
    if (type == "inlineStr") return stringItemText(child(c, "is"));
    if (!v) return {};
    const char* text = v.text().get();
    if (type == "s") {
      // An index past the end of the table gives an empty text instead of an out-of-range access.
      size_t idx = size_t(std::strtoull(text, nullptr, 10));
      return idx < shared.size() ? shared[idx] : std::string();
    }
    if (type == "b") return truthy(text) ? "TRUE" : "FALSE";
    // Formula strings, error values such as "#N/A" and ISO dates are stored as the text to show.
    if (type == "str" || type == "e" || type == "d") return text;
    char* end = nullptr;
    double num = std::strtod(text, &end);
    // Nothing numeric at the start: the stored text is shown unchanged.
    if (end == text) return text;
    std::string styleAttr = attr(c, "s");
    // A cell without a style uses format 0. A negative index turns into a huge size_t, fails the
    // bounds check below and ends in the general format.
    size_t style = styleAttr.empty() ? 0 : size_t(std::atoi(styleAttr.c_str()));
    if (style < xfFormats.size()) return formatNumber(xfFormats[style], num, date1904);
    return formatGeneral(num);
  }

  // Applies the text cells written since opening to the sheet's XML.
  std::string mergedSheetXml(SheetInfo& info, std::string& error) {
    // A new sheet is written directly as text. The ordered maps give rows and cells in ascending
    // order, and each reference is column letters plus row number, such as "B3".
    if (info.isNew) {
      std::string out =
          R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet xmlns=")" + std::string(kMainNs) +
          R"(" xmlns:r=")" + kRelNs + R"("><sheetData>)";
      for (const auto& [r, cells] : info.edits) {
        std::string rn = std::to_string(r);
        out += "<row r=\"" + rn + "\">";
        for (const auto& [col, text] : cells) {
          // Without xml:space="preserve", leading and trailing spaces could be lost when another
          // program reads the cell.
          out += "<c r=\"" + columnName(col) + rn + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
          appendEscaped(out, text);
          out += "</t></is></c>";
        }
        out += "</row>";
      }
      out += "</sheetData></worksheet>";
      return out;
    }
    std::string buf;
    pugi::xml_document doc;
    if (error = parse(info.part, doc, buf); !error.empty()) return {};
    pugi::xml_node root = doc.document_element();
    pugi::xml_node data = child(root, "sheetData");
    // A root named "x:worksheet" gives "x:". Elements added below need the same prefix, or they
    // would fall outside the spreadsheet namespace.
    std::string prefix;
    if (std::string_view rn = root.name(); rn.find(':') != std::string_view::npos)
      prefix = std::string(rn.substr(0, rn.find(':') + 1));
    if (!data) data = root.append_child((prefix + "sheetData").c_str());
    // Existing rows and edits are merged in one forward pass; rowNode never goes back, so this
    // relies on ascending rows. With rows 1 and 3 in the file, an edit in row 2 stops at 3 and
    // inserts before it, and an edit in row 3 then moves on from the new row 2.
    pugi::xml_node rowNode = data.first_child();
    for (const auto& [r, cells] : info.edits) {
      while (rowNode && std::atoi(attr(rowNode, "r").c_str()) < r) rowNode = rowNode.next_sibling();
      if (!rowNode || std::atoi(attr(rowNode, "r").c_str()) != r) {
        pugi::xml_node fresh = rowNode ? data.insert_child_before((prefix + "row").c_str(), rowNode)
                                       : data.append_child((prefix + "row").c_str());
        fresh.append_attribute("r") = r;
        rowNode = fresh;
      }
      // The same forward merge within the row, by column number: an edit in B goes in before an
      // existing C.
      pugi::xml_node cell = rowNode.first_child();
      for (const auto& [col, text] : cells) {
        while (cell && columnOf(attr(cell, "r")) < col) cell = cell.next_sibling();
        if (!cell || columnOf(attr(cell, "r")) != col) {
          pugi::xml_node fresh = cell ? rowNode.insert_child_before((prefix + "c").c_str(), cell)
                                      : rowNode.append_child((prefix + "c").c_str());
          fresh.append_attribute("r") = cellName(col, r).c_str();
          cell = fresh;
        }
        while (pugi::xml_node k = cell.first_child()) cell.remove_child(k);
        // The old children, including any formula and its stored result, are gone by now. The s
        // attribute stays, so the cell keeps its formatting.
        cell.remove_attribute("t");
        cell.append_attribute("t") = "inlineStr";
        pugi::xml_node t = cell.append_child((prefix + "is").c_str()).append_child((prefix + "t").c_str());
        t.append_attribute("xml:space") = "preserve";
        // Needs no appendEscaped, because pugixml escapes markup characters itself when the
        // document is saved.
        t.text().set(std::string(text).c_str());
      }
    }
    return docText(doc);
  }
};

Workbook::Workbook(std::unique_ptr<State> state) : s_(std::move(state)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
// Defined here, like the moves above, because destroying the unique_ptr needs the complete State,
// which the header only declares.
Workbook::~Workbook() = default;

Workbook Workbook::create() {
  auto st = std::make_unique<State>();
  st->changed["[Content_Types].xml"] = kNewContentTypes;
  st->changed["_rels/.rels"] = kNewRootRels;
  st->changed["xl/styles.xml"] = kNewStyles;
  st->workbookDoc.load_string(kNewWorkbook);
  st->relsDoc.load_string(kNewWorkbookRels);
  st->typesDoc.load_string(kNewContentTypes);
  // The workbook part and its relations are not in changed, so these flags are what gets them into
  // the saved file. The content types are in both; the dirty document replaces the constant on
  // save, and thus includes the added sheets.
  st->workbookDirty = st->relsDirty = st->typesDirty = true;
  // There is no shared strings part to read, and cells written through setCellText are inline text
  // that needs no number format.
  st->loadedShared = st->loadedStyles = true;
  Workbook wb(std::move(st));
  wb.addSheet("Sheet1");
  return wb;
}

std::unique_ptr<Workbook> Workbook::open(std::string_view path, std::string& error, OpenOptions options) {
  std::ifstream in(std::string(path), std::ios::binary);
  if (!in) {
    // Go's wording of the system error: "open book.xlsx: no such file or directory".
    std::string why = std::strerror(errno);
    if (!why.empty()) why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
    error = "open " + std::string(path) + ": " + why;
    return nullptr;
  }
  // The whole file is read into memory and closed, so a later save may replace the same path.
  std::ostringstream os;
  os << in.rdbuf();
  return openBytes(os.str(), error, options);
}

std::unique_ptr<Workbook> Workbook::openBytes(std::string bytes, std::string& error, OpenOptions options) {
  // This signature marks a container used both for password-protected XLSX files and for the old
  // .xls format, hence a message that covers both.
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0) {
    error = "the file is encrypted or in the old binary format; it is not an XLSX workbook";
    return nullptr;
  }
  if (bytes.size() < 4 || bytes.compare(0, 2, "PK") != 0) {
    error = "not an XLSX workbook (not a zip archive)";
    return nullptr;
  }
  auto st = std::make_unique<State>();
  st->options = options;
  // Moved to its final place before the zip source is created: the source below keeps a pointer to
  // these bytes and does not copy them.
  st->archiveBytes = std::move(bytes);
  zip_error_t zerr;
  zip_error_init(&zerr);
  zip_source_t* src = zip_source_buffer_create(st->archiveBytes.data(), st->archiveBytes.size(), 0, &zerr);
  if (src) {
    // ZIP_CHECKCONS makes libzip compare the central directory with the local headers, so an
    // inconsistent archive fails here and not later in a read.
    st->zip.reset(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
    // A successful open takes over the source; after a failed one it still belongs to the caller.
    if (!st->zip) zip_source_free(src);
  }
  if (!st->zip) {
    error = std::string("damaged or truncated workbook: ") + zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return nullptr;
  }
  zip_error_fini(&zerr);
  if (error = st->loadStructure(); !error.empty()) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<Workbook>(new Workbook(std::move(st)));
}

const std::vector<std::string>& Workbook::sheetNames() const { return s_->names; }

bool Workbook::hasSheet(std::string_view name) const { return s_->sheet(name) != nullptr; }

bool Workbook::readRows(std::string_view name, std::vector<Row>& rows, std::string& error) {
  rows.clear();
  SheetInfo* info = s_->sheet(name);
  if (!info) {
    error = "sheet " + std::string(name) + " does not exist";
    return false;
  }
  std::string xml;
  // Going through the merged XML makes edits visible before they are saved. An unedited sheet is
  // read directly, which spares one parse and one serialisation.
  if (info->isNew || !info->edits.empty()) {
    xml = s_->mergedSheetXml(*info, error);
    if (!error.empty()) return false;
  } else if (error = s_->readPart(info->part, xml); !error.empty()) {
    return false;
  }
  s_->loadSharedStrings();
  s_->loadStyles();
  pugi::xml_document doc;
  pugi::xml_parse_result pr = doc.load_buffer_inplace(xml.data(), xml.size(), pugi::parse_default);
  if (!pr) {
    error = "damaged sheet " + std::string(name) + ": " + pr.description();
    return false;
  }
  // The limits of the XLSX format. They also bound the resize calls below, so a bad row or column
  // number is an error and not a huge allocation.
  constexpr int kMaxRows = 1048576, kMaxColumns = 16384;
  pugi::xml_node data = child(doc.document_element(), "sheetData");
  // The row number is optional in the file. A row without one follows the row before it: after
  // r="5" it is row 6.
  int nextRow = 1;
  for (pugi::xml_node rn = data.first_child(); rn; rn = rn.next_sibling()) {
    if (localName(rn) != "row") continue;
    std::string rAttr = attr(rn, "r");
    int r = rAttr.empty() ? nextRow : std::atoi(rAttr.c_str());
    if (r < 1 || r > kMaxRows) {
      error = "damaged sheet " + std::string(name) + ": row number out of range";
      return false;
    }
    nextRow = r + 1;
    Row row;
    row.hidden = truthy(attr(rn, "hidden"));
    int nextCol = 1;
    for (pugi::xml_node c = rn.first_child(); c; c = c.next_sibling()) {
      if (localName(c) != "c") continue;
      std::string ref = attr(c, "r");
      // Cells without a reference are counted the same way: after "C4" the next one is column 4.
      // columnOf gives 0 for a malformed reference, which the range check rejects.
      int col = ref.empty() ? nextCol : columnOf(ref);
      if (col < 1 || col > kMaxColumns) {
        error = "damaged sheet " + std::string(name) + ": cell reference out of range";
        return false;
      }
      nextCol = col + 1;
      std::string text = s_->displayed(c);
      // An empty cell has already moved nextCol on, but it does not lengthen the row, so cells
      // ends at the last column with text.
      if (text.empty()) continue;
      // Gaps are filled with empty strings: a row with text only in C gets three cells, the first
      // two empty.
      if (int(row.cells.size()) < col) row.cells.resize(size_t(col));
      row.cells[size_t(col - 1)] = std::move(text);
    }
    // A hidden row is kept even without values so that its flag reaches the caller, unless it lies
    // after the last row with a value, where the loop at the end removes it.
    if (row.cells.empty() && !row.hidden) continue;
    // Skipped rows become empty Row entries, so rows[r - 1] is row r. The vector only grows here,
    // which lets rows come out of order.
    if (int(rows.size()) < r) rows.resize(size_t(r));
    rows[size_t(r - 1)] = std::move(row);
  }
  // Rows are kept up to the last one that holds a value.
  while (!rows.empty() && rows.back().cells.empty()) rows.pop_back();
  return true;
}

std::string Workbook::renameSheet(std::string_view from, std::string_view to) {
  SheetInfo* info = s_->sheet(from);
  if (!info) return "sheet " + std::string(from) + " does not exist";
  // Has to come before the test for an existing name, which would otherwise find the sheet itself
  // and report a clash.
  if (from == to) return {};
  if (to.empty() || to.size() > 31 || to.find_first_of(":\\/?*[]") != std::string_view::npos)
    return "invalid sheet name " + std::string(to);
  if (s_->sheet(to)) return "sheet " + std::string(to) + " already exists";
  for (pugi::xml_node sh : child(s_->workbookDoc.document_element(), "sheets").children())
    if (attr(sh, "name") == from) sh.attribute("name").set_value(std::string(to).c_str());
  // The name is held in the workbook document, in names and in the SheetInfo, and all three have
  // to agree. The sheet's part and relation id do not depend on it and stay as they are.
  for (std::string& n : s_->names)
    if (n == from) n = to;
  info->name = to;
  s_->workbookDirty = true;
  return {};
}

std::string Workbook::addSheet(std::string_view name) {
  if (s_->sheet(name)) return {};
  if (name.empty() || name.size() > 31 || name.find_first_of(":\\/?*[]") != std::string_view::npos)
    return "invalid sheet name " + std::string(name);
  // Fresh part name, relation id and sheet id, each unused so far.
  std::string dir = dirOf(s_->workbookPart);
  int n = 1;
  std::string part;
  do part = dir + "worksheets/sheet" + std::to_string(n++) + ".xml";
  while (s_->hasPart(part) || std::any_of(s_->sheets.begin(), s_->sheets.end(), [&](auto& s) { return s.part == part; }));
  pugi::xml_node relsRoot = s_->relsDoc.document_element();
  // Takes the lowest free number by scanning all relations, not just those of sheets, since ids
  // are shared by every kind of relation in the part.
  int k = 1;
  std::string relId;
  for (;;) {
    relId = "rId" + std::to_string(k++);
    bool used = false;
    for (pugi::xml_node r : relsRoot.children()) used = used || attr(r, "Id") == relId;
    if (!used) break;
  }
  pugi::xml_node rel = relsRoot.append_child("Relationship");
  rel.append_attribute("Id") = relId.c_str();
  rel.append_attribute("Type") = kSheetRelType;
  // Relative to the folder of the workbook part, for example "worksheets/sheet1.xml";
  // loadStructure adds the folder again when the file is opened.
  rel.append_attribute("Target") = part.substr(dir.size()).c_str();
  pugi::xml_node wb = s_->workbookDoc.document_element();
  pugi::xml_node sheets = child(wb, "sheets");
  std::string prefix;
  if (std::string_view rn = wb.name(); rn.find(':') != std::string_view::npos)
    prefix = std::string(rn.substr(0, rn.find(':') + 1));
  if (!sheets) sheets = wb.append_child((prefix + "sheets").c_str());
  // One above the highest id in use, so gaps are not filled: with ids 1 and 4 the new sheet gets
  // 5.
  int sheetId = 0;
  for (pugi::xml_node sh : sheets.children()) sheetId = std::max(sheetId, std::atoi(attr(sh, "sheetId").c_str()));
  pugi::xml_node sh = sheets.append_child((prefix + "sheet").c_str());
  sh.append_attribute("name") = std::string(name).c_str();
  sh.append_attribute("sheetId") = sheetId + 1;
  // The relationships namespace may be bound to any prefix in a workbook of another producer.
  std::string relPrefix = "r";
  // With xmlns:rel bound to the relationships namespace, the attribute written below is "rel:id".
  // If no declaration matches, "r" is kept.
  for (pugi::xml_attribute a = wb.first_attribute(); a; a = a.next_attribute()) {
    std::string_view an = a.name();
    if (an.starts_with("xmlns:") && std::string_view(a.value()) == kRelNs) relPrefix = std::string(an.substr(6));
  }
  if (!wb.attribute(("xmlns:" + relPrefix).c_str())) wb.append_attribute(("xmlns:" + relPrefix).c_str()) = kRelNs;
  sh.append_attribute((relPrefix + ":id").c_str()) = relId.c_str();
  // Without this entry the part would fall under the general type for the xml extension and not be
  // recognised as a worksheet. Part names start with a slash here, unlike zip entry names.
  pugi::xml_node ov = s_->typesDoc.document_element().append_child("Override");
  ov.append_attribute("PartName") = ("/" + part).c_str();
  ov.append_attribute("ContentType") = kSheetContentType;
  s_->workbookDirty = s_->relsDirty = s_->typesDirty = true;
  SheetInfo info;
  info.name = name;
  info.part = part;
  info.isNew = true;
  s_->sheets.push_back(std::move(info));
  s_->names.emplace_back(name);
  return {};
}

std::string Workbook::setCellText(std::string_view sheet, int column, int row, std::string_view text) {
  SheetInfo* info = s_->sheet(sheet);
  if (!info) return "sheet " + std::string(sheet) + " does not exist";
  if (column < 1 || column > 16384 || row < 1 || row > 1048576) return "cell out of range";
  if (text.size() > 32767) return "text longer than 32767 characters";
  // Only recorded here; the XML is produced by readRows or save. A second write to a cell replaces
  // the first, and an empty text is recorded too, which blanks a value held in the file.
  info->edits[row][column] = validUtf8(text);
  return {};
}

std::string Workbook::save(std::string_view path) {
  // A copy, so that saving leaves the state as it was and the workbook can be edited and saved
  // again. All parts are built before the disk is touched, so a sheet that fails to parse leaves
  // no file behind.
  std::map<std::string, std::string> parts = s_->changed;
  if (s_->workbookDirty) parts[s_->workbookPart] = docText(s_->workbookDoc);
  std::string dir = dirOf(s_->workbookPart);
  if (s_->relsDirty) parts[dir + "_rels/" + s_->workbookPart.substr(dir.size()) + ".rels"] = docText(s_->relsDoc);
  if (s_->typesDirty) parts["[Content_Types].xml"] = docText(s_->typesDoc);
  for (SheetInfo& info : s_->sheets) {
    // Untouched sheets are not parsed at all; their entries stay as they are in the copied
    // archive.
    if (!info.isNew && info.edits.empty()) continue;
    std::string err;
    std::string xml = s_->mergedSheetXml(info, err);
    if (!err.empty()) return err;
    parts[info.part] = std::move(xml);
  }

  std::filesystem::path target{std::string(path)};
  std::filesystem::path temp = target;
  // Lying in the same folder keeps the final rename within one file system. The process id keeps
  // two processes that save the same path from sharing a temporary file.
  temp += ".tmp-" + std::to_string(::getpid());
  // Removes the temporary file and passes the reason through. A failure to remove it is ignored,
  // so the first error is the one reported.
  auto fail = [&](std::string why) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return why;
  };
  // The original archive is written out first and then modified in place by libzip. The inner
  // scope closes the stream before zip_open reads the file.
  if (!s_->archiveBytes.empty()) {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(s_->archiveBytes.data(), std::streamsize(s_->archiveBytes.size()));
    if (!out.flush()) return fail("cannot write " + temp.string());
  }
  int zerr = 0;
  // With original bytes the copy just written is opened; without them a new archive is created,
  // replacing any leftover file of that name.
  zip_t* z = zip_open(temp.c_str(), s_->archiveBytes.empty() ? ZIP_CREATE | ZIP_TRUNCATE : 0, &zerr);
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, zerr);
    std::string why = "cannot create " + temp.string() + ": " + zip_error_strerror(&e);
    zip_error_fini(&e);
    return fail(why);
  }
  // Parts unchanged since opening are copied as they are; only these are written anew.
  for (const auto& [name, content] : parts) {
    // libzip does not copy the content and reads it only in zip_close, so parts must stay alive
    // and unchanged until then.
    zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
    zip_int64_t index = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    // Sheet XML is repetitive: the fastest deflate level already shrinks it about tenfold.
    if (index < 0 || zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0) {
      // Once zip_file_add succeeds the archive owns the source; only a source it did not accept
      // has to be freed here.
      if (src && index < 0) zip_source_free(src);
      // The message is copied before zip_discard, which frees the archive that holds it.
      std::string why = std::string("cannot write part ") + name + ": " + zip_strerror(z);
      zip_discard(z);
      return fail(why);
    }
  }
  // The actual compressing and writing happens here. When it fails the archive is still open and
  // has to be discarded; when it succeeds z is no longer valid.
  if (zip_close(z) != 0) {
    std::string why = std::string("cannot write ") + temp.string() + ": " + zip_strerror(z);
    zip_discard(z);
    return fail(why);
  }
  std::error_code ec;
  // Until this call the file at the target path has not been touched, so any earlier failure
  // leaves the previous workbook in place.
  std::filesystem::rename(temp, target, ec);
  if (ec) return fail("cannot replace " + target.string() + ": " + ec.message());
  return {};
}

}  // namespace platform::xlsx
