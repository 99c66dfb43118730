// The help menu's and About window's fixed texts. This source holds program
// text and is compiled to code page 936.
#include "about/about_texts.h"

namespace tv::texts {

const Message kHelp{"这么简单的软件不用帮助吧……\r\n\r\n快递公司后带 * 号的为支持多运单查询！", "帮助", kMbOk};
const Message kUpdateFailed{"检查更新失败，无法连接到服务器！", "检查更新", kMbWarn};
const Message kUpdateFound{"发现更新，是否访问主页进行下载？", "检查更新", kMbOkCancelInfo};
const Message kNoUpdate{"本软件已是最新版本，不需要更新！", "无更新", kMbInfo};

const char* const kCreditsLines[11] = {
    "             ",
    "           作    者 : Morvath 开发组",
    "           编译日期 : 2010.9.26",
    "           主    页 : ",
    "           Copyright (C) 2010 Morvath",
    "",
    "~软件编写过程中参考了很多例程和源码，在此对其作者表示感谢。",
    "",
    "~感谢所有试用本软件并提出意见的朋友！",
    "",
    "~提前祝大家国庆节快乐！祖国繁荣昌盛！",
};

}  // namespace tv::texts
