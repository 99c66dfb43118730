// The desktop program's text boundary: GBK from the core becomes UTF-8 for
// the widgets (CR LF as a line break), what the user typed goes back to
// GBK, and Win32 mnemonics become GTK's. Expected texts are written out:
// narrow literals here are GBK, u8 literals UTF-8.
#include "gtk/gtk_util.h"

#include <gtest/gtest.h>

namespace tv::gtk {
namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(WidgetText, GbkInUtf8OutAndBack) {
  EXPECT_EQ(ToWidget("第一行\r\n第二行"), U8(u8"第一行\n第二行"));
  EXPECT_EQ(ToWidget("EA123\r\n"), "EA123\n");
  EXPECT_EQ(ToWidget("a\rb"), "a\rb");  // a lone CR is no line break
  EXPECT_EQ(FromWidget(U8(u8"中\n文")), "中\r\n文");
  EXPECT_EQ(FromWidget(U8(u8"国内件")), "国内件");
  EXPECT_EQ(FromWidget("\xE0\xB8\x81"), "?");  // Thai (U+0E01) has no GBK form
}

TEST(WidgetText, MnemonicsBecomeGtks) {
  EXPECT_EQ(MnemonicLabel("查询(&C)"), U8(u8"查询(_C)"));
  EXPECT_EQ(MnemonicLabel("a_b&X"), "a__b_X");
  EXPECT_EQ(MnemonicLabel("清空单号"), U8(u8"清空单号"));
}

}  // namespace
}  // namespace tv::gtk
