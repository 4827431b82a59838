/*
 * Checks addresses before a target's backend opens them, and hands shares to that backend.
 * OpenAddress goes through CheckedAddress, and only a non-empty result travels on. Both kinds of
 * share end in Take, which keeps the backend's latest note and advances the serial that tells
 * repeated notes apart.
 */
#include "platform/services/Sharing.hpp"

#include <system_error>

#include "platform/core/Log.hpp"

namespace platform {

namespace {

// Compared exactly, unlike the scheme before it, which matches in either case.
constexpr std::string_view kStoreDetails = "//details?id=";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The scheme in lower case, or empty when the text does not start with one.
std::string SchemeOf(std::string_view address) {
    std::string scheme;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const char c = address[i];
        if (c == ':') return i > 0 ? scheme : std::string();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(other && i > 0)) return {};
        scheme += Lower(c);
    }
    return {};
}

}  // namespace

std::string QueryValue(std::string_view value) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        // Unsigned, because a negative char would index outside kHex. Byte 0xE9 becomes "%E9" and
        // "&" becomes "%26".
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string CheckedAddress(std::string_view address, const AppIdentity& app, std::string& why) {
    const std::string scheme = SchemeOf(address);
    if (scheme == "https" || scheme == "http") return std::string(address);
    if (scheme == "market") {
        // Skips the scheme and its colon, leaving "//details?id=..." to compare.
        std::string_view rest = address.substr(scheme.size() + 1);
        if (rest.substr(0, kStoreDetails.size()) != kStoreDetails) {
            why = "no store app here takes this store address";
            return {};
        }
        if (app.storeWebPage.empty()) {
            why = "the store's web page is not set";
            return {};
        }
        // Everything after "id=" is appended unchanged, further parameters included.
        return app.storeWebPage + std::string(rest.substr(kStoreDetails.size()));
    }
    why = scheme.empty() ? "it is not an address" : "only https, http and store addresses open";
    return {};
}

// A null backend is replaced by the recording one, so backend_ is set from the start. The log is
// kept by pointer and must outlive this object.
Sharing::Sharing(Log& log, std::unique_ptr<ShareBackend> backend)
    : log_(&log),
      backend_(backend ? std::move(backend) : std::make_unique<RecordingShareBackend>()) {}

Sharing::~Sharing() = default;

// True means the address was passed on, not that something opened: the backend's Open reports
// nothing back.
bool Sharing::OpenAddress(std::string_view address) {
    std::string why;
    std::string target = CheckedAddress(address, app_, why);
    if (target.empty()) {
        log_->Warning("open address: refused '", address, "': ", why);
        return false;
    }
    log_->Info("open address: ", target);
    backend_->Open(target, *log_);
    return true;
}

void Sharing::ShowShareSheet(ShareRequest request) {
    std::error_code ec;
    if (request.file.empty()) {
        log_->Error("share: no file to attach; sharing the text only");
    } else if (!std::filesystem::is_regular_file(request.file, ec)) {
        // The error_code overload makes a failed lookup count as a missing file instead of
        // throwing. Clearing the path tells the backend there is nothing to attach.
        log_->Error("share: no file at ", request.file.string(), "; sharing the text only");
        request.file.clear();
    }
    Take(backend_->Share(request, *log_));
}

void Sharing::ShareText(TextShare share) {
    Take(backend_->ShareText(share, *log_));
}

// An empty note leaves the previous note and serial alone. The same note twice still raises the
// serial twice.
void Sharing::Take(ShareOutcome outcome) {
    if (outcome.note.empty()) return;
    note_ = std::move(outcome.note);
    ++noteSerial_;
}

void RecordingShareBackend::Open(const std::string& address, Log& /*log*/) {
    opened.push_back(address);
}

// Answers with a copy of `note`, which is empty unless set, and Take then ignores it.
ShareOutcome RecordingShareBackend::Share(const ShareRequest& request, Log& /*log*/) {
    shares.push_back(request);
    return {note};
}

ShareOutcome RecordingShareBackend::ShareText(const TextShare& share, Log& /*log*/) {
    textShares.push_back(share);
    return {note};
}

}  // namespace platform
