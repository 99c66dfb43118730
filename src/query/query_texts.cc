// The query engine's fixed texts. This source holds program text and is
// compiled to code page 936.
#include "query/query_texts.h"

#include "query/markers.h"

namespace tv::texts {

// Each message gives its text, then its box title, then the box style handed to the message box
// port. The Chinese texts reach the box as code page 936 bytes, since this source is compiled to
// that page.
const Message kNoNumbers{"请输入快递单号！", "提示", kMbWarn};
const Message kNoCourier{"请选择欲查询的快递公司！", "提示", kMbOk};
const Message kNoCode{"请输入验证码后进行查询！", "警告", kMbWarn};
const Message kOneNumberOnly{"目前只能查询1个快递单号", "提示", kMbInfo};
const Message kEmsOneNumberOnly{"EMS 查询暂时不支持多运单查询！", "提示", kMbInfo};
const Message kNoAnswer{"查询失败！无法连接到查询网站。", "查询失败", kMbWarn};
const Message kPageNotWritten{"无法写入结果页面！", "错误", kMbWarn};
const Message kNoCodeCourier{"请选择欲查询的快递公司！圆通、顺丰或者EMS？", "提示", kMbWarn};
const char* const kLimitTitle = "警告";
const char* const kQuerying = "正在查询：";

// The markers are built once, on the first call, and every later call hands out the same object.
const EmsFormMarkers& EmsForm() {
  // The end and field markers carry the form's layout lines with their CR LF breaks. They match
  // only a page laid out byte for byte like this one.
  static const EmsFormMarkers markers{
      .tokenStart = "myEmsbarCode\" value=\"",
      .tokenEnd = Cat({"\"/>\r\n",
                       Sp(26), "<table width=\"400\" border=\"0\" align=\"center\" "
                               "cellpadding=\"0\" cellspacing=\"0\">\r\n",
                       Sp(28), "<tr>\r\n",
                       Sp(30), "<td width=\"29\" rowspan=\"2\" align=\"center\"></td>\r\n",
                       Sp(30), "<td width=\"121\" align=\"left\" valign=\"top\" class=\"txt-main\">"}),
      .fieldStart = Cat({"</td>\r\n",  //
                         Sp(26), "</tr>\r\n",
                         Sp(26), "<tr>\r\n",
                         Sp(28), "<td valign=\"top\" align=\"left\" height=\"3\">"
                                 "<span class=\"txt-main\">输入验证码</span></td>\r\n",
                         Sp(28), "<td width=\"160\" align=\"left\" valign=\"middle\"><input name=\""}),
      .fieldEnd = Cat({"\" type=\"text\" maxlength=\"5\" class=\"input1\" "
                       "style=\"width:43px;height:20px;top:-1px;\" /></td>\r\n",
                       Sp(28), "<td width=\"88\" align=\"left\"></td>\r\n",
                       Sp(26), "</tr>"}),
  };
  // The reference stays valid for the rest of the program, because the markers are a
  // function-local static.
  return markers;
}

}  // namespace tv::texts
