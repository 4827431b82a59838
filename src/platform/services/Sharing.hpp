#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Log;

// A share sheet's request: a file to attach (empty for none), a subject and a text.
struct ShareRequest {
    std::filesystem::path file;
    std::string subject;
    std::string text;
};

// A text handed to the system's chooser of sharing apps.
struct TextShare {
    std::string subject;
    std::string text;
    std::string chooserTitle;
};

// What a target did with a share, for the player: a short note to show ("Copied to
// clipboard"), or nothing when the system shows its own sheet.
struct ShareOutcome {
    std::string note;
};

// The part of opening addresses and sharing that a target supplies. Addresses arrive checked.
class ShareBackend {
  public:
    virtual ~ShareBackend() = default;
    virtual void Open(const std::string& address, Log& log) = 0;
    virtual ShareOutcome Share(const ShareRequest& request, Log& log) = 0;
    virtual ShareOutcome ShareText(const TextShare& share, Log& log) = 0;
};

// The running app as the system knows it.
struct AppIdentity {
    std::string packageIdentifier;  // e.g. org.rollway.game
    // The store's web page for an app, followed by its package identifier; where a store-app
    // address (market://details?id=...) goes, since no store app takes it on these targets.
    std::string storeWebPage;
};

// Opening web and store addresses and sharing, as the game asks for them. Addresses are checked
// here, for every target alike, before a backend sees them.
class Sharing {
  public:
    Sharing(Log& log, std::unique_ptr<ShareBackend> backend);
    ~Sharing();
    Sharing(const Sharing&) = delete;
    Sharing& operator=(const Sharing&) = delete;

    // Opens https:, http: and market: addresses; anything else is refused with a log line.
    // False when refused.
    bool OpenAddress(std::string_view address);
    // The share sheet. A file that is not there is left out (with an error line) and the rest
    // is shared.
    void ShowShareSheet(ShareRequest request);
    void ShareText(TextShare share);

    const AppIdentity& app() const { return app_; }
    void SetApp(AppIdentity app) { app_ = std::move(app); }

    // The latest note for the player; the serial grows with every new note so a widget can
    // tell a repeated note from the one it already showed.
    const std::string& note() const { return note_; }
    std::uint64_t noteSerial() const { return noteSerial_; }

    ShareBackend& backend() { return *backend_; }

  private:
    void Take(ShareOutcome outcome);

    Log* log_;
    std::unique_ptr<ShareBackend> backend_;
    AppIdentity app_;
    std::string note_;
    std::uint64_t noteSerial_ = 0;
};

// A value as it goes into an address's query: letters, digits and "-._~" stay, every other byte
// becomes "%" and two upper-case hexadecimal digits, so no "&", "#", space, newline or NUL in it
// can add to the query, end it or cut the address short.
std::string QueryValue(std::string_view value);

// What an address becomes before it is opened: the address itself, the store's web page for a
// store-app address, or empty when it must not be opened (`why` says why).
std::string CheckedAddress(std::string_view address, const AppIdentity& app, std::string& why);

// Keeps every request, for tests and headless runs.
class RecordingShareBackend final : public ShareBackend {
  public:
    void Open(const std::string& address, Log& log) override;
    ShareOutcome Share(const ShareRequest& request, Log& log) override;
    ShareOutcome ShareText(const TextShare& share, Log& log) override;

    std::vector<std::string> opened;
    std::vector<ShareRequest> shares;
    std::vector<TextShare> textShares;
    std::string note;  // what each share answers with (the desktop says "Copied to clipboard")
};

}  // namespace platform
