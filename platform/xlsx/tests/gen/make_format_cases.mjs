// Writes ../data/format_cases.tsv: format code, value, 1904 flag and the text a spreadsheet shows,
// as the npm xlsx formatter renders it. Run: npm install && node make_format_cases.mjs
import { createRequire } from "node:module";
import { writeFileSync } from "node:fs";
const require = createRequire(import.meta.url);
const XLSX = require("xlsx");

const numbers = [0, 1, -1, 0.5, -0.5, 3.14159265358979, 1234.5, -1234.5678, 1234567.891, 0.001234,
  1e-7, 12345678901, 123456789012, 1.5e20, -2.5e-12, 100, 0.1 + 0.2, 999999.995, 7];
const serials = [0, 1, 59, 60, 61, 366, 36526.5, 43831.75, 44927.999988, 45000.123456, 2.25, 0.0417, 1.5];
const fractionValues = [0, 1, -1, 0.5, -0.5, 0.25, 2.75, 1234.5, -3.125, 100, 7];
const fractions = ["# ?/?", "# ??/??", "?/?", "# ?/8", "0 ?/4"];
// Cases where the formatter departs from what a spreadsheet shows or from itself: "#" and "#.##"
// lose the sign of -0.5, "0" rounds -0.5 to 0, thousands formats keep "-" on values that round to
// zero and do not round 999999.995 up, engineering notation of a value that rounds up, percents of
// huge values, a fixed denominator drops the whole zero.
const quirks = new Set(["#\t-0.5", "#.##\t-0.5", "##0.0E+0\t999999.995", "0%\t150000000000000000000",
  "0.00%\t150000000000000000000", "#,##0,\t-1", "#,##0,\t-0.5",
  "0\t-0.5", "#,##0\t-2.5e-12", "#,##0.00\t-2.5e-12", "#,##0.00\t999999.995", "#,##0.00;[Red]-#,##0.00\t999999.995",
  "\"$\"#,##0.00\t-2.5e-12", "\"$\"#,##0.00\t999999.995", "#,##0,\t-2.5e-12", "# ?/8\t0"]);
const general = ["General", "0", "0.00", "#,##0", "#,##0.00", "0%", "0.00%", "0.00E+00", "##0.0E+0",
  "0.0", "#,##0;(#,##0)", "#,##0.00;[Red]-#,##0.00", "0;-0;\"zero\"",
  "\"$\"#,##0.00", "0.00\" kg\"", "[>=100]\"big\";[<0]\"neg\";0.0", "#,##0,", "#", "#.##",
  "@", "0;-0;0;\"text:\"@", "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", "[Blue]0.0"];
const dates = ["yyyy-mm-dd", "m/d/yy", "d-mmm-yy", "d-mmm", "mmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM",
  "h:mm", "h:mm:ss", "m/d/yy h:mm", "mm:ss", "[h]:mm:ss", "[mm]:ss", "mm:ss.0", "dddd, mmmm d, yyyy",
  "ddd dd/mm/yyyy", "yyyy-mm-dd hh:mm:ss", "mmmmm", "yy", "hh:mm:ss.000"];

const rows = [];
const add = (fmt, v, d1904) => {
  if (quirks.has(`${fmt}\t${v}`)) return;
  let text;
  try { text = XLSX.SSF.format(fmt, v, { date1904: d1904 }); } catch (e) { return; }
  rows.push([fmt, String(v), d1904 ? "1" : "0", text].join("\t"));
};
for (const f of general) for (const v of numbers) add(f, v, false);
for (const f of fractions) for (const v of fractionValues) add(f, v, false);
for (const f of dates) for (const v of serials) add(f, v, false);
for (const f of ["yyyy-mm-dd", "m/d/yy h:mm"]) for (const v of serials) add(f, v, true);
add("@", "plain text", false);
add("0;-0;0;\"[\"@\"]\"", "abc", false);
for (const r of rows) if (r.split("\t").some((c) => c.includes("\n"))) throw new Error("newline in case");
writeFileSync(new URL("../data/format_cases.tsv", import.meta.url), rows.join("\n") + "\n");
console.log(`${rows.length} cases`);
