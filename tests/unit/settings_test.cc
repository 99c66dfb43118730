/*
 * Tests the initialisation-file text type and the courier selection window's load and save.
 * ProfileText is exercised directly for reads, in-place writes, Unicode files and zero bytes in
 * values. The window tests write a settings file, call InitCourierSelectWindow to fill the
 * window's 24 boxes from it, then call OnSettingsOk to write the boxes back and show a message.
 * Results are checked against fixture files and against the messages the fake window recorded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "settings/courier_settings.h"
#include "settings/profile.h"
#include "support/fakes.h"

namespace tv {
namespace {

using test::ReadFileBytes;
using test::ReadFixture;
using test::ShownMessage;
using test::TestProgram;
using namespace std::string_literals;

// ASSERT_TRUE inside a void helper returns only from this helper, so a failed write does not stop
// the calling test by itself.
void WriteFile(const std::filesystem::path& file, const Bytes& bytes) {
  test::FakePlatform writer;
  ASSERT_TRUE(writer.WriteFileBytes(file, bytes));
}

// Gives the indices of the ticked boxes in ascending order; for example, boxes 0 and 15 ticked
// give {0, 15}.
std::vector<int> TickedBoxes(const MemoryCourierSelect& w) {
  std::vector<int> out;
  for (int i = 0; i < 24; ++i) {
    if (w.boxes[i]) out.push_back(i);
  }
  return out;
}

// --- The initialisation file reader and writer ---

TEST(ProfileText, ReadsAsThePrivateProfileFunctionsDo) {
  // The text mixes CR LF and lone LF endings, a comment line, blanks inside brackets, a repeated
  // key, a second section with the same name, quotes, a line without "=", a double-byte key and a
  // final header with no "]".
  const ProfileText file(
      "; a comment=not a key\r\n"
      "[First]\r\n"
      "k=in first\r\n"
      "[ second ]\n"           // blanks inside the brackets, LF alone
      "Key = spaced \n"
      "Key=second of the name\n"
      "quoted=\"a b\"\n"
      "single='x'\n"
      "unpaired=\"x\n"
      "empty=\n"
      "noequals\n"
      "\x81\x41=trail byte A\n"  // a double-byte key whose trail byte is "A"
      "[second]\n"
      "other=in the second section of the name\n"
      "[Last");                 // no "]" and no line end
  struct Case {
    const char* section;
    const char* key;
    std::optional<Text> value;
  };
  // Names match without regard to case and the value is trimmed. The first of two equal keys wins
  // ("spaced"), and the second section named "second" is never read. A key in another section
  // ("k") is not found, and "[Last" without "]" starts no section.
  const Case cases[] = {
      {"first", "K", "in first"},
      {"SECOND", "key", "spaced"},
      {"Second", "quoted", "a b"},
      {"Second", "single", "x"},
      {"Second", "unpaired", "\"x"},
      {"Second", "empty", ""},
      {"Second", "noequals", std::nullopt},
      {"Second", "\x81\x41", "trail byte A"},
      {"Second", "\x81\x61", std::nullopt},  // another character, not another case
      {"Second", "other", std::nullopt},
      {"Second", "k", std::nullopt},
      {"Last", "k", std::nullopt},
      {"Missing", "k", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file.Get(c.section, c.key), c.value) << c.section << "/" << c.key;
  }
}

TEST(ProfileText, WritesKeysInPlaceOrAtTheEndOfTheirSection) {
  ProfileText file(
      "[Set]\n"
      " Alpha = 1 \n"
      "; note\n"
      "\n"
      "[Other]\r\n"
      "alpha=kept");
  // The key keeps its stored spelling "Alpha" and loses its blanks, while the new value replaces
  // the old.
  file.Set("set", "ALPHA", "2");     // in place, its spelling kept
  // A new key goes after the section's last non-blank line, here the comment, so the blank line
  // still separates the sections.
  file.Set("Set", "beta", "3");      // after the comment, before the blank line
  file.Set("New", "gamma", "4");     // a new section at the end
  file.Set("new", "delta", "5");
  // Every line end is written as CR LF, including the final line, which had none in the input.
  EXPECT_EQ(file.ToBytes(),
            "[Set]\r\n"
            "Alpha=2\r\n"
            "; note\r\n"
            "beta=3\r\n"
            "\r\n"
            "[Other]\r\n"
            "alpha=kept\r\n"
            "[New]\r\n"
            "gamma=4\r\n"
            "delta=5\r\n");

  // An empty text gets a new section holding the key.
  ProfileText empty("");
  empty.Set("Set", "k", "v");
  EXPECT_EQ(empty.ToBytes(), "[Set]\r\nk=v\r\n");
}

// A Unicode file's bytes: the UTF-16LE mark, then the text in UTF-16LE.
Bytes Utf16File(std::u16string_view text) {
  // Each UTF-16 unit is written low byte first after the FF FE mark; for example, U+771F becomes
  // 1F 77.
  Bytes out("\xFF\xFE", 2);
  for (char16_t u : text) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

TEST(ProfileText, UnicodeFilesAndZeroBytesInValues) {
  struct Case {
    const char* what;
    Bytes file;
    std::optional<Text> value;  // of Set/k
    Bytes afterSet;             // after Set("Set", "k", "\xD5\xE6") (真)
  };
  // A zero byte ends a value, so "真\0junk" reads as "真". Only the line that was set is rewritten,
  // and the other line keeps its zero byte. A zero before the closing quote leaves the quote
  // unpaired and kept. In Unicode files the value is returned in code page 936 bytes and written
  // back as UTF-16. Characters outside that code page read as the case shows ("²✓" gives "2?"),
  // yet the comment and other sections survive the rewrite unchanged.
  const Case cases[] = {
      {"code page 936, a zero in the value",
       "[Set]\r\nk=\xD5\xE6\0junk\r\nother=x\0y\r\n"s,
       "\xD5\xE6",
       "[Set]\r\nk=\xD5\xE6\r\nother=x\0y\r\n"s},
      {"code page 936, a zero before the closing quote",
       "[Set]\nk=\"a\0b\"\n"s, "\"a",
       "[Set]\r\nk=\xD5\xE6\r\n"},
      {"unicode",
       Utf16File(u"; \u2713\U0001F69A\r\n[set]\r\nK = \u771F\r\n[\u5176\u4ED6]\r\nk=\uAC00\r\n"),
       "\xD5\xE6",
       Utf16File(u"; \u2713\U0001F69A\r\n[set]\r\nK=\u771F\r\n[\u5176\u4ED6]\r\nk=\uAC00\r\n")},
      {"unicode, LF alone, a zero in the value, a character outside code page 936",
       Utf16File(u"[Set]\nk=\u00B2\u2713\0junk\n"s), "2?",
       Utf16File(u"[Set]\r\nk=\u771F\r\n")},
      {"unicode, no section yet", Utf16File(u"; note\r\n"), std::nullopt,
       Utf16File(u"; note\r\n[Set]\r\nk=\u771F\r\n")},
      {"only the mark", Bytes("\xFF\xFE", 2), std::nullopt, Utf16File(u"[Set]\r\nk=\u771F\r\n")},
  };
  // Reading and then setting on the same object also shows that Get leaves the bytes untouched.
  for (const Case& c : cases) {
    ProfileText file(c.file);
    EXPECT_EQ(file.Get("Set", "k"), c.value) << c.what;
    file.Set("Set", "k", "\xD5\xE6");
    EXPECT_EQ(file.ToBytes(), c.afterSet) << c.what;
  }
}

// --- CourierSelectWindow ---

TEST(LoadCourierSettings, NoFileLeavesEveryBoxUnticked) {
  TestProgram t;
  // Every box is ticked first, so the test proves that loading with no file clears them rather
  // than merely leaving them alone.
  for (bool& b : t.select.boxes) b = true;
  InitCourierSelectWindow(t.program.settings, t.select);
  EXPECT_EQ(TickedBoxes(t.select), std::vector<int>{});
  EXPECT_TRUE(t.window.messages.empty());
}

TEST(LoadCourierSettings, OnlyTheExactTrueValueTicks) {
  struct Case {
    Text value;
    bool ticked;
  };
  // Only "真" ticks, after blanks and paired quotes are stripped; near values, other truth words
  // and half of the double-byte character do not.
  const Case cases[] = {
      {"真", true},     {" 真 ", true},     {"\"真\"", true}, {"假", false},
      {"1", false},     {"true", false},    {"TRUE", false},  {"真真", false},
      {"", false},      {"\xD5", false},  // half of "真"
  };
  for (const Case& c : cases) {
    TestProgram t;
    WriteFile(t.platform.settingsPath, "[Set]\r\n德邦=" + c.value + "\r\n");
    InitCourierSelectWindow(t.program.settings, t.select);
    // The key 德邦 is expected to drive box 11.
    EXPECT_EQ(TickedBoxes(t.select), c.ticked ? std::vector<int>{11} : std::vector<int>{})
        << c.value;
  }
}

TEST(LoadCourierSettings, ReadsUnicodeFilesAndCutsValuesAtZero) {
  struct Case {
    const char* what;
    Bytes file;
    std::vector<int> ticked;
  };
  // In both encodings the zero cuts "真\0junk" to "真", so 中通 ticks box 0.
  const Case cases[] = {
      {"unicode", ReadFixture("settings/unicode.ini"), {0, 15}},
      {"code page 936, 中通=真 and a zero", "[Set]\r\n\xD6\xD0\xCD\xA8=\xD5\xE6\0junk\r\n"s, {0}},
      {"unicode, 中通=真 and a zero",
       Utf16File(u"[Set]\r\n\u4E2D\u901A=\u771F\0junk\r\n"s), {0}},
  };
  for (const Case& c : cases) {
    TestProgram t;
    WriteFile(t.platform.settingsPath, c.file);
    InitCourierSelectWindow(t.program.settings, t.select);
    EXPECT_EQ(TickedBoxes(t.select), c.ticked) << c.what;
  }
}

TEST(SaveCourierSettings, UnicodeFileStaysUnicodeWithEveryCharacter) {
  TestProgram t;
  WriteFile(t.platform.settingsPath, ReadFixture("settings/unicode.ini"));
  InitCourierSelectWindow(t.program.settings, t.select);
  t.select.boxes[0] = false;
  t.select.boxes[2] = true;
  OnSettingsOk(t.program.settings, t.select);
  // Comparing with a fixture checks that the file stays UTF-16 and that characters outside code
  // page 936 are not lost in the save.
  EXPECT_EQ(ReadFileBytes(t.platform.settingsPath), ReadFixture("settings/unicode_after_ok.ini"));
  EXPECT_EQ(t.window.messages, (std::vector<ShownMessage>{{"修改成功！", "信息：", 0}}));
}

TEST(SaveCourierSettings, FreshFileHoldsTheKeysInWriteOrder) {
  TestProgram t;
  for (int i : {0, 2, 15, 23}) t.select.boxes[i] = true;
  OnSettingsOk(t.program.settings, t.select);
  EXPECT_EQ(ReadFileBytes(t.platform.settingsPath),
            ReadFixture("settings/fresh_after_ok.ini"));
  EXPECT_EQ(t.window.messages, (std::vector<ShownMessage>{{"修改成功！", "信息：", 0}}));
  // No file at the settings path plus ".tmp" may remain after a save.
  EXPECT_FALSE(std::filesystem::exists(t.platform.settingsPath.string() + ".tmp"));

  // What was saved is what the window shows the next time it opens.
  TestProgram reopened;
  // A second program reading the same path must show the boxes that were saved, which checks the
  // save-and-load round trip.
  reopened.platform.settingsPath = t.platform.settingsPath;
  InitCourierSelectWindow(reopened.program.settings, reopened.select);
  EXPECT_EQ(TickedBoxes(reopened.select), (std::vector<int>{0, 2, 15, 23}));
}

TEST(SaveCourierSettings, HandMadeFileKeepsItsOrderAndOtherSections) {
  TestProgram t;
  WriteFile(t.platform.settingsPath, ReadFixture("settings/handmade.ini"));
  InitCourierSelectWindow(t.program.settings, t.select);
  EXPECT_EQ(TickedBoxes(t.select), (std::vector<int>{2, 10, 15}));

  t.select.boxes[15] = false;
  t.select.boxes[1] = true;
  // The fixture shows that the hand-made file keeps its key order and its other sections after the
  // changed values are written.
  OnSettingsOk(t.program.settings, t.select);
  EXPECT_EQ(ReadFileBytes(t.platform.settingsPath),
            ReadFixture("settings/handmade_after_ok.ini"));
}

TEST(SaveCourierSettings, EachPressWritesAndReportsAndTheWindowStaysOpen) {
  TestProgram t;
  t.window.ticks[3] = true;
  t.window.current = 3;
  t.select.boxes[16] = true;
  OnSettingsOk(t.program.settings, t.select);
  EXPECT_NE(ReadFileBytes(t.platform.settingsPath).find("DHL=\xD5\xE6\r\n"), Bytes::npos);

  t.select.boxes[16] = false;
  OnSettingsOk(t.program.settings, t.select);
  const Bytes second = ReadFileBytes(t.platform.settingsPath);
  // An unticked box is still written, with a value other than "真", and no "真" bytes remain
  // anywhere in the file.
  EXPECT_NE(second.find("DHL=\xBC\xD9\r\n"), Bytes::npos);
  EXPECT_EQ(second.find("\xD5\xE6"), Bytes::npos);  // no "真" left

  const ShownMessage ok{"修改成功！", "信息：", 0};
  EXPECT_EQ(t.window.messages, (std::vector<ShownMessage>{ok, ok}));
  // The main window's check list is not touched.
  EXPECT_EQ(t.window.Ticked(), std::vector<int>{3});
  EXPECT_EQ(t.window.current, 3);
}

TEST(SaveCourierSettings, AFileThatCannotBeWrittenIsReportedAndKept) {
  const ShownMessage failed{"修改失败！", "信息：", 48};

  TestProgram refused;
  WriteFile(refused.platform.settingsPath, "[Set]\r\nEMS=\xD5\xE6\r\n");
  // The file is written before writes are refused, so the failed save must show the failure
  // message and leave those bytes in place.
  refused.platform.failWrites = true;
  OnSettingsOk(refused.program.settings, refused.select);
  EXPECT_EQ(refused.window.messages, std::vector<ShownMessage>{failed});
  EXPECT_EQ(ReadFileBytes(refused.platform.settingsPath), "[Set]\r\nEMS=\xD5\xE6\r\n");

  // A directory where the file should be: it can be neither read nor
  // replaced, and no temporary file is left behind.
  TestProgram blocked;
  // A directory at the settings path can be neither read nor replaced, so the save fails and the
  // directory is left in place.
  std::filesystem::create_directory(blocked.platform.settingsPath);
  OnSettingsOk(blocked.program.settings, blocked.select);
  EXPECT_EQ(blocked.window.messages, std::vector<ShownMessage>{failed});
  EXPECT_TRUE(std::filesystem::is_directory(blocked.platform.settingsPath));
  EXPECT_FALSE(std::filesystem::exists(blocked.platform.settingsPath.string() + ".tmp"));
}

}  // namespace
}  // namespace tv
