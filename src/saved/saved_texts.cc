// The saved-number list's and windows' fixed texts. This source holds
// program text and is compiled to code page 936.
#include "saved/saved_texts.h"

namespace tv::texts {

const Outcome kAddOutcome{{"添加成功！", "添加成功", kMbInfo}, {"添加失败！", "添加失败", kMbInfo}};
const Outcome kEditOutcome{{"编辑成功！", "编辑成功", kMbInfo}, {"编辑失败！", "编辑失败", kMbInfo}};
const Outcome kDeleteOutcome{{"删除成功！", "删除成功", kMbInfo}, {"删除失败！", "删除失败", kMbInfo}};
const Outcome kDeleteAllOutcome{{"已全部删除！", "删除成功", kMbInfo},
                                {"全部删除失败！", "删除失败", kMbInfo}};

const Message kAskDelete{"您确认删除单号吗？", "删除提示", kMbOkCancelWarn};
const Message kAskDeleteAll{"是否清空数据库？", "全部删除提示", kMbOkCancelWarn};
const Message kNoRowToEdit{"请选择想要编辑的单号", "提示", kMbWarn};
const Message kNoNumberToAdd{"请输入单号！", "提示", kMbWarn};
const Message kSortNotSaved{"排序结果保存失败！", "错误", kMbWarn};
const char* const kRemarkPrompt = "备注";

const char* const kListMenuCaptions[6] = {
    "加入查询", "添加单号", "编辑单号", "删除单号\tDel", "全部删除", "取消",
};

}  // namespace tv::texts
