/*
 * Turns the hub's events into readable lines and writes them to one optional stream. An event
 * method first checks whether output is on, then joins prefix and description into one string and
 * passes it to write in a single call, so lines from different threads do not mix. The output,
 * limit, secrets and first thread are shared under mutex_, which each helper takes briefly for
 * itself; callers must not hold it when calling another helper.
 */
#include "host/Transcript.h"

#include <sstream>

#include "host/SecretMask.h"
#include "utils/StringUtils.h"

namespace hub {

namespace {

// Flags are separated by single blanks: async and dialog with padding2 at 7 give "[async dialog
// padding2=7]", and a record with nothing set gives "[]".
std::string flagList(const MessageRecord& m) {
    std::string flags;
    auto add = [&](bool set, const char* name) {
        if (!set) return;
        if (!flags.empty()) flags += ' ';
        flags += name;
    };
    add(m.isAsync, "async");
    add(m.secondFlag, "second");
    add(m.dialogFlag, "dialog");
    add(m.fourthFlag, "fourth");
    add(m.fifthFlag, "fifth");
    add(m.sixthFlag, "sixth");
    // Anything in the padding is worth seeing: no sender should put it there.
    if (m.padding1) flags += " padding1=" + std::to_string(m.padding1);
    if (m.padding2) flags += " padding2=" + std::to_string(m.padding2);
    return "[" + flags + "]";
}

const char* originText(Origin origin) {
    switch (origin) {
        case Origin::kDirect:
            return "";
        case Origin::kAfterSend:
            return "(later, after the send) ";
        case Origin::kDelayed:
            return "(later, after a delay) ";
        case Origin::kVirtual:
            return "(later, at a virtual moment) ";
    }
    return "";
}

// releaseResult is consulted just for a stored function, since in the other two cases there was
// none to call.
const char* slotText(const Delivered& d) {
    switch (d.releaseSlot) {
        case ReleaseSlot::kUntouched:
            return "release slot untouched";
        case ReleaseSlot::kCleared:
            return "release slot null";
        case ReleaseSlot::kStored:
            return d.releaseResult ? "released" : "release function returned false";
    }
    return "";
}

// One event per line: line breaks and tabs are shown, not obeyed.
std::wstring oneLine(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'\n') {
            out += L"\\n";
        } else if (c == L'\r') {
            out += L"\\r";
        } else if (c == L'\t') {
            out += L"\\t";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string printable(const std::wstring& text) { return StringUtils::toUTF8String(text); }

void Transcript::setOutput(std::ostream* out, int minLogLevel) {
    std::lock_guard lock(mutex_);
    out_ = out;
    minLogLevel_ = minLogLevel;
}

// Saves the work of building text nobody will see. The output may still be switched off before the
// line is ready, so write tests out_ again.
bool Transcript::enabled() {
    std::lock_guard lock(mutex_);
    return out_ != nullptr;
}

// Must run before the event that shows the secret is printed: mask works with what secrets_ holds
// at that moment, and lines already written stay as they are.
void Transcript::learnSecrets(const std::wstring& text) {
    std::lock_guard lock(mutex_);
    collectSecrets(text, secrets_);
}

std::wstring Transcript::mask(const std::wstring& text) {
    std::lock_guard lock(mutex_);
    return maskSecrets(text, secrets_);
}

void Transcript::setPayloadLimit(std::size_t characters) {
    std::lock_guard lock(mutex_);
    payloadLimit_ = characters;
}

std::string Transcript::quoted(const std::wstring& text) {
    // Masking comes before cutting, because a secret cut in half might no longer be recognised.
    std::wstring shown = mask(text);
    std::size_t limit;
    {
        std::lock_guard lock(mutex_);
        limit = payloadLimit_;
    }
    std::string rest;
    // The count refers to the masked text before line breaks are escaped. With a limit of 10, a
    // masked text of 25 characters shows 10 and then " ... (15 more)". A limit of 0 shows
    // everything.
    if (limit > 0 && shown.size() > limit) {
        rest = " ... (" + std::to_string(shown.size() - limit) + " more)";
        shown.resize(limit);
    }
    // Escaping after the cut keeps a two-character escape such as \n from being split.
    return "\"" + printable(oneLine(shown)) + "\"" + rest;
}

std::string Transcript::prefix(int thread, int depth) {
    std::string p;
    {
        std::lock_guard lock(mutex_);
        // Labels start at 1, so 0 means no thread has printed yet. The first one to print stays
        // unlabelled for the life of the transcript; others get a mark such as "[t2] ".
        if (firstThread_ == 0) firstThread_ = thread;
        if (thread != firstThread_) p = "[t" + std::to_string(thread) + "] ";
    }
    // Depths 0 and 1 are not indented, depth 2 gets 4 blanks and depth 3 gets 8. The test keeps a
    // depth of 0 from turning into a huge unsigned count.
    p.append(static_cast<std::size_t>(depth > 0 ? depth - 1 : 0) * 4, ' ');
    return p;
}

void Transcript::write(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (out_) {
        *out_ << text;
        // Flushing per event keeps the lines written so far if the module then brings the process
        // down.
        out_->flush();
    }
}

std::string Transcript::describe(const MessageRecord& m) {
    auto field = [&](const std::wstring& s, Field f) {
        // A null pointer prints as "(null)" and an empty string as nothing, so the two can be told
        // apart.
        return m.isNull(f) ? std::string("(null)") : printable(s);
    };
    std::ostringstream os;
    os << field(m.messageName, kFieldMessageName) << "  v" << m.version << ' ' << flagList(m)
       << "  to " << field(m.targetKind, kFieldTargetKind) << ' '
       << field(m.targetId, kFieldTargetId) << ' ' << field(m.targetVersion, kFieldTargetVersion)
       << " [" << field(m.targetInstanceId, kFieldTargetInstanceId) << "]  from "
       << field(m.senderId, kFieldSenderId) << ' ' << field(m.senderVersion, kFieldSenderVersion)
       << " [" << field(m.senderInstanceId, kFieldSenderInstanceId) << "]";
    // An empty extra string is left out altogether, but a null one is reported. Extra and payload
    // go through quoted, and so are masked and cut; the address fields are printed whole.
    if (m.isNull(kFieldExtraString)) {
        os << "  extra (null)";
    } else if (!m.extraString.empty()) {
        os << "  extra " << quoted(m.extraString);
    }
    os << "  payload " << (m.isNull(kFieldPayload) ? std::string("(null)") : quoted(m.payload));
    return os.str();
}

std::string Transcript::describe(const SentMessage& s) {
    std::string text = describe(s.record);
    text += "  -> reply " + (s.answeredNull ? std::string("(null)") : quoted(s.reply));
    return text;
}

std::string Transcript::describe(const LogLine& l) {
    std::ostringstream os;
    os << l.level << ' ' << printable(l.product) << '/' << printable(l.component);
    if (!l.tag3.empty() || !l.tag4.empty())
        os << " [" << printable(l.tag3) << '|' << printable(l.tag4) << ']';
    // Log text is masked and kept on one line, but the payload limit does not apply to it.
    os << ' ' << printable(oneLine(mask(l.text)));
    return os.str();
}

void Transcript::incoming(const MessageRecord& m, Origin origin, int thread, int depth) {
    if (!enabled()) return;
    write(prefix(thread, depth) + ">> " + originText(origin) + describe(m) + "\n");
}

void Transcript::delivered(const Delivered& d, int depth) {
    if (!enabled()) return;
    std::string reply = d.replyWasNull ? std::string("(null)") : quoted(d.reply);
    write(prefix(d.thread, depth) + "<< " + reply + "  (" + slotText(d) + ")\n");
}

// Prints the record alone, as the reply belongs to answered; describe of a SentMessage joins both.
void Transcript::sent(const SentMessage& s, int depth) {
    if (!enabled()) return;
    write(prefix(s.thread, depth) + "   -> " + describe(s.record) + "\n");
}

void Transcript::answered(const SentMessage& s, int depth) {
    if (!enabled()) return;
    std::string reply = s.answeredNull ? std::string("(null)") : quoted(s.reply);
    write(prefix(s.thread, depth) + "   <- " + reply +
          (s.releaseStored ? "  (release function stored)" : "") + "\n");
}

void Transcript::log(const LogLine& l, int depth) {
    {
        // Stream and level are read under one lock, which ends with this block because prefix and
        // write lock again. A line at exactly minLogLevel_ is printed.
        std::lock_guard lock(mutex_);
        if (out_ == nullptr || l.level < minLogLevel_) return;
    }
    write(prefix(l.thread, depth) + "   log " + describe(l) + "\n");
}

void Transcript::line(const std::string& text) { write(text + "\n"); }

// Works even when no output is set. It shares the lock with write, so its text cannot land inside
// an event when both go to the same stream.
void Transcript::print(std::ostream& out, const std::string& text) {
    std::lock_guard lock(mutex_);
    out << text;
    out.flush();
}

}  // namespace hub
