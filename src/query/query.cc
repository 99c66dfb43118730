#include "query/query.h"

#include <new>
#include <optional>
#include <utility>

#include "couriers/couriers.h"
#include "query/catalogue.h"
#include "query/codes.h"
#include "query/query_texts.h"
#include "query/result_page.h"
#include "query/text_between.h"

namespace tv {
namespace {

// Marks the program busy for one run, so that a second press (the button,
// the menu or Enter, while a transfer lets events run) is refused, and
// shows in the status bar which courier is being queried.
class RunningQuery {
 public:
  explicit RunningQuery(QueryContext& q) : q_(q) { q_.state.running = true; }
  ~RunningQuery() {
    q_.state.running = false;
    if (!q_.state.closing) q_.view.SetStatusText(1, "");
  }
  RunningQuery(const RunningQuery&) = delete;
  RunningQuery& operator=(const RunningQuery&) = delete;

 private:
  QueryContext& q_;
};

// Reads the numbers box into the number list and writes it back trimmed.
// False when there is nothing to query: no text, or no current courier in
// the check list (ticks alone do not count).
bool AcceptInput(QueryContext& q) {
  const Text box = q.view.Numbers();
  q.state.numberList = SplitCrLf(box);
  if (box.empty()) {
    q.Tell(texts::kNoNumbers);
    return false;
  }
  q.view.SetNumbers(Trim(box));
  if (q.view.CurrentCourier() < 0) {
    q.Tell(texts::kNoCourier);
    return false;
  }
  return true;
}

// The number(s) the entry sends, or nothing when the input is refused.
std::optional<Text> TakeNumbers(QueryContext& q, const CourierEntry& e) {
  switch (e.numberMode) {
    case NumberMode::Joined: {
      const int lines = JoinNumbers(q.state, e.separator);
      if (e.lineLimit && lines > *e.lineLimit) {
        q.Tell({e.limitMessage, texts::kLimitTitle, kMbWarn});
        return std::nullopt;
      }
      return q.state.joinedNumbers;
    }
    case NumberMode::SingleLine:
      if (!CheckSingleLine(q)) return std::nullopt;
      break;
    case NumberMode::WholeBox:
    case NumberMode::OneLine:
      break;
  }
  return q.view.Numbers();
}

HttpResult Send(QueryContext& q, const CourierEntry& e, const FieldValues& values) {
  const Text url = AddressUrl(e.url, values);
  if (e.transport == Transport::WebRequest) return q.http.Get(url);
  return q.http.ScriptHttpPost(url, AddressUrl(*e.referer), FillTemplate(e.body, values, false));
}

// Shows the test's message; false when the answer holds no result.
bool PassesAnswerTest(QueryContext& q, const AnswerTest& t, const Text& answer) {
  const bool found = ContainsText(answer, t.text);
  const bool passed = found == (t.kind == AnswerTest::SuccessText);
  q.Tell(passed ? t.success : t.failure);
  return passed;
}

Text CutPiece(const CourierEntry& e, const Text& answer) {
  const Text piece = e.startMarker ? TextBetween(answer, *e.startMarker, *e.endMarker) : answer;
  return e.decoding == AnswerDecoding::Utf8Piece ? Utf8ToAnsi(piece) : piece;
}

// One ticked courier. A refused input or a failed request ends this
// courier only.
CourierResult RunCourier(QueryContext& q, const CourierEntry& e) {
  CourierResult result{e.index, CourierOutcome::Refused, {}};
  q.view.SetDefaultButton(MainControl::QueryButton, true);
  q.view.SetStatusText(1, texts::kQuerying + CourierName(e.index));
  if (e.numberMode == NumberMode::OneLine && q.state.numberList.size() > 1) {
    q.Tell(texts::kEmsOneNumberOnly);
    return result;
  }
  if (NeedsCode(e.index) && !CheckCode(q, e)) return result;
  const std::optional<Text> numbers = TakeNumbers(q, e);
  if (!numbers) return result;
  const FieldValues values{*numbers, q.view.Code(), q.state.emsFormToken, q.state.emsCodeField};
  if (e.transport == Transport::None) {
    result.location = AddressUrl(e.url, values);
    ShowCourierPage(q, result.location);
    result.outcome = CourierOutcome::OwnPageShown;
    return result;
  }

  HttpResult reply = Send(q, e, values);
  if (q.state.closing) return result;
  // No answer at all is a failure, not an empty result: no page is written
  // and the viewer keeps what it showed.
  if (reply.NoAnswer()) {
    q.Tell(texts::kNoAnswer);
    result.outcome = CourierOutcome::NoAnswer;
    return result;
  }
  const Text answer =
      e.decoding == AnswerDecoding::Utf8Answer ? Utf8ToAnsi(reply.body) : std::move(reply.body);
  result.outcome = CourierOutcome::NoRecord;
  if (!e.answerTest || PassesAnswerTest(q, *e.answerTest, answer)) {
    const bool shown = ShowResultPage(q, e.pageHead, CutPiece(e, answer));
    result.outcome = shown ? CourierOutcome::PageShown : CourierOutcome::PageNotWritten;
    if (shown) result.location = q.platform.ResultPagePath().string();
  }
  if (e.keepsAnswer) q.state.emsAnswer = answer;
  return result;
}

}  // namespace

std::vector<CourierResult> RunQuery(QueryContext& q) {
  std::vector<CourierResult> results;
  if (q.state.running || q.state.closing) return results;
  const RunningQuery running(q);
  if (AcceptInput(q)) {
    for (const CourierEntry& e : Catalogue()) {
      if (q.state.closing) return results;
      if (!q.view.IsTicked(e.index)) continue;
      if (q.onCourierStart) q.onCourierStart(e.index);
      // Memory that runs out while one courier's answer is handled fails
      // that courier only, like a request that got no answer.
      try {
        results.push_back(RunCourier(q, e));
      } catch (const std::bad_alloc&) {
        q.Tell(texts::kNoAnswer);
        results.push_back({e.index, CourierOutcome::NoAnswer, {}});
      }
    }
  }
  // Even a run refused for its input ends with a fresh EMS code, as the
  // site accepts each code and token only once.
  if (!q.state.closing && q.view.IsTicked(kEmsIndex)) RenewEmsCode(q);
  return results;
}

int JoinNumbers(QueryState& s, const Text& separator) {
  s.joinedNumbers.clear();
  for (std::size_t i = 0; i < s.numberList.size(); ++i) {
    Text& line = s.numberList[i];
    line = Trim(line);
    if (i > 0) s.joinedNumbers += separator;
    s.joinedNumbers += line;
  }
  return static_cast<int>(s.numberList.size());
}

bool CheckSingleLine(QueryContext& q) {
  if (!ContainsText(q.view.Numbers(), "\r\n")) return true;
  q.Tell(texts::kOneNumberOnly);
  return false;
}

bool CheckCode(QueryContext& q, const CourierEntry& entry) {
  if (!q.view.Code().empty()) return true;
  q.Tell(texts::kNoCode);
  if (entry.focusOnCode) q.view.SetFocus(MainControl::Code);
  if (entry.codeImage) FetchCodeImage(q, AddressUrl(*entry.codeImage));
  return false;
}

}  // namespace tv
