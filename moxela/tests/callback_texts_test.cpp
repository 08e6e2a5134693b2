// The script strings a callback makes for its text arguments: reused only
// for the same text, of the same parameter type, on the thread that owns them.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "govalue/type.h"
#include "moxela/bindings/callback_texts.h"

namespace moxela::bindings {
namespace {

using govalue::Value;

TEST(CallbackTexts, ReusesOnlyEqualTexts) {
  CallbackTexts texts;
  const govalue::Type* str = govalue::types::String();
  std::string buf = "abc";
  Value first = texts.get(str, buf);
  EXPECT_EQ(texts.get(str, buf).object(), first.object());  // the same text again: the same string
  buf[0] = 'x';  // new bytes at the same address
  Value changed = texts.get(str, buf);
  EXPECT_EQ(changed.str(), "xbc");
  EXPECT_EQ(first.str(), "abc");  // a string handed out never changes
  buf = "xb";
  EXPECT_EQ(texts.get(str, std::string_view(buf.data(), 2)).str(), "xb");
  // Many texts: each comes back right, whichever slot it shares.
  for (int i = 0; i < 200; ++i) {
    std::string s = "t" + std::to_string(i % 50);
    ASSERT_EQ(texts.get(str, s).str(), s);
  }
}

TEST(CallbackTexts, TypesOfTheParameter) {
  CallbackTexts texts;
  Value asAny = texts.get(govalue::types::Any(), "v");
  EXPECT_EQ(asAny.type(), govalue::types::String());
  EXPECT_EQ(asAny.str(), "v");
  // Byte slices can be changed by the script: never shared.
  const govalue::Type* bytes = govalue::sliceOf(govalue::types::Uint8());
  Value b1 = texts.get(bytes, "v"), b2 = texts.get(bytes, "v");
  EXPECT_EQ(b1.type(), bytes);
  EXPECT_NE(b1.object(), b2.object());
}

TEST(CallbackTexts, OtherThreadsGetTheirOwnStrings) {
  CallbackTexts texts;
  const govalue::Type* str = govalue::types::String();
  Value owner = texts.get(str, "col");
  std::thread other([&] {
    for (int i = 0; i < 1000; ++i) {
      Value v = texts.get(str, "col");
      ASSERT_EQ(v.str(), "col");
      ASSERT_NE(v.object(), owner.object());
    }
  });
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(texts.get(str, "col").object(), owner.object());
  other.join();
}

}  // namespace
}  // namespace moxela::bindings
