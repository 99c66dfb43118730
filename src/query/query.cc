#include "query/query.h"

#include <new>
#include <optional>
#include <utility>

#include "app/couriers.h"
#include "query/catalogue.h"
#include "query/codes.h"
#include "query/result_page.h"
#include "query/text_between.h"

namespace tv {
namespace {

void Tell(Program& p, const Message& m) { p.window.MessageBox(m.text, m.title, m.style); }

const Message kNoNumbers{"请输入快递单号！", "提示", kMbWarn};
const Message kNoCourier{"请选择欲查询的快递公司！", "提示", kMbOk};
const Message kNoCode{"请输入验证码后进行查询！", "警告", kMbWarn};
const Message kOneNumberOnly{"目前只能查询1个快递单号", "提示", kMbInfo};
const Message kEmsOneNumberOnly{"EMS 查询暂时不支持多运单查询！", "提示", kMbInfo};
const Message kNoAnswer{"查询失败！无法连接到查询网站。", "查询失败", kMbWarn};

// Marks the program busy for one run, so that a second press (the button,
// the menu or Enter, while a transfer lets events run) is refused, and
// shows in the status bar which courier is being queried.
class RunningQuery {
 public:
  explicit RunningQuery(Program& p) : p_(p) { p_.queryRunning = true; }
  ~RunningQuery() {
    p_.queryRunning = false;
    if (!p_.closing) p_.window.SetStatusText(1, "");
  }
  RunningQuery(const RunningQuery&) = delete;
  RunningQuery& operator=(const RunningQuery&) = delete;

 private:
  Program& p_;
};

// Reads the numbers box into p.numberList and writes it back trimmed.
// False when there is nothing to query: no text, or no current courier in
// the check list (ticks alone do not count).
bool AcceptInput(Program& p) {
  const Text box = p.window.GetText(Ctl::单号);
  p.numberList = SplitCrLf(box);
  if (box.empty()) {
    Tell(p, kNoNumbers);
    return false;
  }
  p.window.SetText(Ctl::单号, Trim(box));
  if (p.window.CurrentItem() < 0) {
    Tell(p, kNoCourier);
    return false;
  }
  return true;
}

// The number(s) the entry sends, or nothing when the input is refused.
std::optional<Text> TakeNumbers(Program& p, const CourierEntry& e) {
  switch (e.numberMode) {
    case NumberMode::Joined: {
      const int lines = JoinNumbers(p, e.separator);
      if (e.lineLimit && lines > *e.lineLimit) {
        Tell(p, {e.limitMessage, "警告", kMbWarn});
        return std::nullopt;
      }
      return p.joinedNumbers;
    }
    case NumberMode::SingleLine:
      if (!CheckSingleLine(p)) return std::nullopt;
      break;
    case NumberMode::WholeBox:
    case NumberMode::OneLine:
      break;
  }
  return p.window.GetText(Ctl::单号);
}

HttpResult Send(Program& p, const CourierEntry& e, const FieldValues& values) {
  const Text url = AddressUrl(e.url, values);
  if (e.transport == Transport::WebRequest) return p.http.Get(url);
  return p.http.ScriptHttpPost(url, AddressUrl(*e.referer), FillTemplate(e.body, values, false));
}

// Shows the test's message; false when the answer holds no result.
bool PassesAnswerTest(Program& p, const AnswerTest& t, const Text& answer) {
  const bool found = ContainsText(answer, t.text);
  const bool passed = found == (t.kind == AnswerTest::SuccessText);
  Tell(p, passed ? t.success : t.failure);
  return passed;
}

Text CutPiece(const CourierEntry& e, const Text& answer) {
  const Text piece = e.startMarker ? TextBetween(answer, *e.startMarker, *e.endMarker) : answer;
  return e.decoding == AnswerDecoding::Utf8Piece ? Utf8ToAnsi(piece) : piece;
}

// One ticked courier. A refused input or a failed request ends this
// courier only.
void RunCourier(Program& p, const CourierEntry& e) {
  p.window.SetDefaultButton(Ctl::快递查询, true);
  p.window.SetStatusText(1, "正在查询：" + e.name);
  if (e.numberMode == NumberMode::OneLine && p.numberList.size() > 1) {
    Tell(p, kEmsOneNumberOnly);
    return;
  }
  if (e.needsCode && !CheckCode(p, e)) return;
  const std::optional<Text> numbers = TakeNumbers(p, e);
  if (!numbers) return;
  const FieldValues values{*numbers, p.window.GetText(Ctl::验证码输入),
                           p.window.GetText(Ctl::编辑框22), p.emsCodeField};
  if (e.transport == Transport::None) {
    ShowCourierPage(p, AddressUrl(e.url, values));
    return;
  }

  HttpResult reply = Send(p, e, values);
  if (p.closing) return;
  // No answer at all is a failure, not an empty result: no page is written
  // and the viewer keeps what it showed.
  if (reply.NoAnswer()) {
    Tell(p, kNoAnswer);
    return;
  }
  const Text answer =
      e.decoding == AnswerDecoding::Utf8Answer ? Utf8ToAnsi(reply.body) : std::move(reply.body);
  if (!e.answerTest || PassesAnswerTest(p, *e.answerTest, answer)) {
    ShowResultPage(p, e.pageHead, CutPiece(e, answer));
  }
  if (e.answerBox) p.window.SetText(*e.answerBox, answer);
}

}  // namespace

void RunQuery(Program& p) {
  if (p.queryRunning || p.closing) return;
  const RunningQuery running(p);
  if (AcceptInput(p)) {
    for (const CourierEntry& e : Catalogue()) {
      if (p.closing) return;
      if (!p.window.IsTicked(e.index)) continue;
      // Memory that runs out while one courier's answer is handled fails
      // that courier only, like a request that got no answer.
      try {
        RunCourier(p, e);
      } catch (const std::bad_alloc&) {
        Tell(p, kNoAnswer);
      }
    }
  }
  // Even a run refused for its input ends with a fresh EMS code, as the
  // site accepts each code and token only once.
  if (!p.closing && p.window.IsTicked(kEmsIndex)) RenewEmsCode(p);
}

void QueryMenuCommand(Program& p) {
  if (p.queryRunning) return;
  p.window.SetDefaultButton(Ctl::快递查询, true);
  RunQuery(p);
}

int JoinNumbers(Program& p, const Text& separator) {
  p.joinedNumbers.clear();
  for (std::size_t i = 0; i < p.numberList.size(); ++i) {
    Text& line = p.numberList[i];
    line = Trim(line);
    if (i > 0) p.joinedNumbers += separator;
    p.joinedNumbers += line;
  }
  return static_cast<int>(p.numberList.size());
}

bool CheckSingleLine(Program& p) {
  if (!ContainsText(p.window.GetText(Ctl::单号), "\r\n")) return true;
  Tell(p, kOneNumberOnly);
  return false;
}

bool CheckCode(Program& p, const CourierEntry& entry) {
  if (!p.window.GetText(Ctl::验证码输入).empty()) return true;
  Tell(p, kNoCode);
  if (entry.focusOnCode) p.window.SetFocus(Ctl::验证码输入);
  if (entry.codeImage) FetchCodeImage(p, AddressUrl(*entry.codeImage));
  return false;
}

}  // namespace tv
