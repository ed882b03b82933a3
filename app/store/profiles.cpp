/*
 * Keeps an in-memory list of profiles (id, stored name, shown name), the selected entry and the
 * active profile, mirrored from the store. Each operation changes the store first, several inside
 * a Store::Batch, and only then updates the list and asks the page to refresh and, when the active
 * profile changed, to queue a key write. FillProfileList rebuilds everything and creates three
 * default profiles when the store holds none. Every store refusal goes through Failed, which shows
 * the reason and returns false.
 */
#include "app/store/profiles.h"

#include "app/core/text_encoding.h"

namespace vantrel {
namespace {

// The base name used when text 65 is empty, and the prefix DisplayName swaps for that text.
constexpr std::u16string_view kStoredPrefix = u"Profile";
constexpr int kSpanish = 1034;

} // namespace

Profiles::Profiles(Store& store, const LanguageTexts& texts, const NameFilter& filter, ProfilePage& page)
    : store_(store), texts_(texts), filter_(filter), page_(page) {}

std::u16string Profiles::BaseName() const {
    std::u16string base = texts_.GetLanguageText(kProfileBaseText);
    return base.empty() ? std::u16string(kStoredPrefix) : base; // never " 1" for want of a text
}

// Only in Spanish, and only for a stored name starting with the prefix: with text 65 reading "X",
// stored "Profile 2" shows as "X 2". Any other name or language shows as stored.
std::u16string Profiles::DisplayName(std::u16string_view stored) const {
    if (texts_.LanguageId() == kSpanish && stored.substr(0, kStoredPrefix.size()) == kStoredPrefix)
        return texts_.GetLanguageText(kProfileBaseText) + std::u16string(stored.substr(kStoredPrefix.size()));
    return std::u16string(stored);
}

void Profiles::Add(int id, std::u16string name) {
    ProfileEntry e;
    e.id = id;
    e.display = DisplayName(name);
    e.name = std::move(name);
    entries_.push_back(std::move(e));
}

// Matches either the stored or the shown name, so a name typed as shown still finds its entry; the
// first match wins.
int Profiles::FindByName(std::u16string_view name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name || entries_[i].display == name) return static_cast<int>(i);
    return -1;
}

// The kIo fallback keeps a message on screen even when the store noted no error.
bool Profiles::Failed() {
    page_.ShowError(Store::LastError().ok() ? Status(StatusCode::kIo, "the profile could not be stored")
                                            : Store::LastError());
    return false;
}

// Selection and active profile are cleared first, so a failed fill leaves an empty list with
// nothing selected.
bool Profiles::FillProfileList() {
    entries_.clear();
    selected_ = -1;
    activeProfile_ = 0;
    std::vector<ProfileRecord> records;
    if (!Store::Listed(store_.ListProfiles(&records))) return Failed();
    if (records.empty()) {
        // The three default profiles, the default settings and the first one active: all or none.
        const std::u16string base = BaseName();
        Store::Batch batch(store_);
        int first = 0;
        // Creates "<base> 1" to "<base> 3"; the default settings are written once, together with
        // the first profile, which becomes the active one.
        for (int n = 1; n <= 3; ++n) {
            std::string digits = std::to_string(n);
            int id = store_.InsertProfile(base + u" " + std::u16string(digits.begin(), digits.end()), u"");
            if (id == 0 || (n == 1 && !store_.WriteDefaultSettings())) return Failed();
            if (n == 1) first = id;
        }
        if (!store_.ActivateProfile(first) || !batch.Commit()) return Failed();
        // Listed again so that the records carry the ids and names the store just gave.
        if (!Store::Listed(store_.ListProfiles(&records))) return Failed();
    }
    for (ProfileRecord& r : records) Add(r.profile, std::move(r.name));

    activeProfile_ = store_.GetActiveProfile();
    // The store names no active profile: the first entry is made active, so the list always
    // follows a stored choice.
    if (activeProfile_ == 0 && !entries_.empty()) {
        if (!store_.ActivateProfile(entries_.front().id)) return Failed();
        activeProfile_ = entries_.front().id;
    }
    // selected_ stays -1 when the active id is not in the list.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == activeProfile_) selected_ = static_cast<int>(i);
    page_.RefreshKeyPage();
    return true;
}

bool Profiles::NewProfile() {
    // Refused at kMaxProfiles (200) entries, before anything is written to the store.
    if (entries_.size() >= kMaxProfiles) {
        page_.ShowMessage(kTooManyProfilesText, kProfileBaseText);
        return false;
    }
    std::vector<std::u16string> names;
    for (const ProfileEntry& e : entries_) names.push_back(e.name);
    std::u16string name = UniqueListName(BaseName(), names);
    // Made and made active together, so that the keyboard and the store never disagree on it. The
    // store lock is let go before the page writes the keys: the worker needs it for the write.
    int id = 0;
    {
        Store::Batch batch(store_);
        id = store_.InsertProfile(name, u"");
        if (id == 0 || !store_.ActivateProfile(id) || !batch.Commit()) return Failed();
    }
    // The list changes only after the commit succeeded.
    Add(id, std::move(name));
    selected_ = static_cast<int>(entries_.size()) - 1;
    activeProfile_ = id;
    page_.RefreshKeyPage();
    page_.QueueWriteKeys();
    return true;
}

bool Profiles::DeleteSelectedProfile() {
    if (entries_.size() < 2 || selected_ < 0) return false;
    if (!page_.AskYesNo(kDeleteProfileText, kDeleteProfileCaption)) return false;
    return DeleteProfileAt(selected_);
}

// Needs at least two entries, so index 1 exists when the first is deleted. Example: with [A, B, C]
// and B active, deleting B makes A active; with A active, deleting A makes B active.
bool Profiles::DeleteProfileAt(int index) {
    if (entries_.size() < 2 || index < 0 || static_cast<size_t>(index) >= entries_.size()) return false;
    const size_t at = static_cast<size_t>(index);
    const bool wasActive = entries_[at].id == activeProfile_;
    // The active one deleted: the entry before it takes over (the new first when it was first).
    const int next = !wasActive ? activeProfile_ : entries_[at > 0 ? at - 1 : 1].id;
    {
        Store::Batch batch(store_); // let go before the page writes the keys (see NewProfile)
        if (!store_.DeleteProfile(entries_[at].id) || (wasActive && !store_.ActivateProfile(next)) || !batch.Commit())
            return Failed();
    }
    entries_.erase(entries_.begin() + index);
    activeProfile_ = next;
    selected_ = -1;
    if (!wasActive || index > 0)
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].id == activeProfile_) selected_ = static_cast<int>(i);
    page_.RefreshKeyPage();
    // The keys are written again only when the active profile changed.
    if (wasActive) page_.QueueWriteKeys();
    return true;
}

bool Profiles::Rename(int index, std::u16string_view name) {
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return false;
    if (name.empty() || !filter_.Allows(name)) {
        page_.ShowMessage(kRefusedNameText, kRefusedNameCaption);
        return false;
    }
    // Profiles are found by name (vantrelctl): two equal names would make one unreachable.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (i != static_cast<size_t>(index) && (entries_[i].name == name || entries_[i].display == name)) {
            page_.ShowError(Status(StatusCode::kInvalid, "a profile named '" + WideToUtf8(name) + "' exists already"));
            return false;
        }
    ProfileEntry& e = entries_[static_cast<size_t>(index)];
    // Store first: a refused rename leaves both names of the entry as they were.
    if (!store_.RenameProfile(e.id, name)) return Failed();
    e.name = std::u16string(name);
    e.display = DisplayName(name);
    return true;
}

bool Profiles::AdoptImported(int id) {
    std::u16string name;
    // The name is read back from the store, which is where the import stored it; nothing here
    // batches the read and the activation.
    if (!store_.GetProfileName(id, &name) || !store_.ActivateProfile(id)) return Failed();
    Add(id, std::move(name));
    selected_ = static_cast<int>(entries_.size()) - 1;
    activeProfile_ = id;
    page_.RefreshKeyPage();
    page_.QueueWriteKeys();
    return true;
}

bool Profiles::SwitchProfile(int index) {
    // An out-of-range index, -1 included, clears the selection and disables the keyboard view
    // without touching the store.
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
        selected_ = -1;
        page_.SetKeyboardViewEnabled(false);
        return false;
    }
    const int id = entries_[static_cast<size_t>(index)].id;
    // On failure the selection and the active profile stay as they were.
    if (!store_.ActivateProfile(id)) return Failed();
    selected_ = index;
    page_.SetKeyboardViewEnabled(true);
    activeProfile_ = id;
    page_.RefreshKeyPage();
    page_.QueueWriteKeys();
    return true;
}

} // namespace vantrel
