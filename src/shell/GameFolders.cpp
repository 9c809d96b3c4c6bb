#include "shell/GameFolders.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/archive/ArchiveDiscovery.h"
#include "platform/Format.h"
#include "platform/PlatHash.h"
#include "platform/PlatOs.h"
#include "platform/SafeFile.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxNameBytes = 255;  // one part of a path, on every Linux file system

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string WithoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Every extension a data archive may have, the game's own first.
std::vector<std::string> ArchiveExtensions(const std::string& archiveExt) {
    std::vector<std::string> exts;
    if (!archiveExt.empty()) exts.push_back(archiveExt);
    for (const char* ext : g_ArchiveExtList)
        if (ext != archiveExt) exts.emplace_back(ext);
    return exts;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

enum class Kind { Folder, File, Link };

// The entry of the folder called `name` in any letter case and of the kind
// asked for, as it is spelled on the disk ("" when there is none). A symbolic
// link is neither a folder nor a file: a link inside a game's folders is never
// followed, so a game cannot make its data folder (or its archive) stand for
// a folder elsewhere. The folder's own path is taken as it is: a "\" in it is
// part of a name, never a separator. Of several entries that differ only in
// letter case, the one spelled as asked wins, else the first in byte order,
// so the answer never depends on the order of the listing.
std::string Entry(const std::string& folder, const std::string& name, Kind kind) {
    const auto fits = [kind](const fs::path& p) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        if (ec) return false;
        return kind == Kind::Folder ? fs::is_directory(st)
               : kind == Kind::File ? fs::is_regular_file(st)
                                    : fs::is_symlink(st);
    };
    if (fits(fs::path(folder) / name)) return name;
    std::string found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (SameIgnoringCase(entry, name) && fits(it->path()) && (found.empty() || entry < found)) found = entry;
    }
    return found;
}

// The data archive that stands for the folder `name`: name + one of exts, in
// any letter case, as spelled on the disk ("" when there is none).
std::string ArchiveEntry(const std::string& folder, const std::string& name, const std::vector<std::string>& exts,
                         Kind kind = Kind::File) {
    for (const std::string& ext : exts)
        if (std::string found = Entry(folder, name + ext, kind); !found.empty()) return found;
    return {};
}

// The folder called `name` or the archive that stands for it: its name as
// spelled on the disk, without the archive's extension ("" when neither is
// there). The folder comes first.
std::string DataEntry(const std::string& folder, const std::string& name, const std::vector<std::string>& exts) {
    if (std::string found = Entry(folder, name, Kind::Folder); !found.empty()) return found;
    const std::string archive = ArchiveEntry(folder, name, exts);
    return archive.empty() ? archive : archive.substr(0, name.size());
}

std::string Resolved(const std::string& path) { return Plat_RealPath(path); }

bool IsDataName(const std::string& name) { return SameIgnoringCase(name, "Data"); }

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name cut to at most max bytes, never inside a UTF-8 character.
std::string CutName(const std::string& name, size_t max) {
    if (name.size() <= max) return name;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

}  // namespace

GameLayout Shell_FindGameLayout(const std::string& named, const std::string& launchDir,
                                const std::string& archiveExt) {
    const std::vector<std::string> exts = ArchiveExtensions(archiveExt);
    const std::string given = named.empty()                  ? launchDir
                              : named[0] == '/'              ? named
                                                             : WithSlash(launchDir) + named;
    GameLayout layout;
    layout.folder = WithoutSlash(given.empty() ? std::string("/") : given);
    const std::string folder = Resolved(layout.folder);
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        // A folder that is not there holds no game, whatever lies beside it:
        // the folder around it is the user's. A packed game's archive of that
        // name beside it is pointed out.
        const std::string parent = Resolved(ParentOf(layout.folder));
        const std::string name = NameOf(layout.folder);
        const bool gameName = IsDataName(name) || SameIgnoringCase(name, "BasicData");
        const std::string archive =
            folder.empty() && !parent.empty() && gameName ? ArchiveEntry(parent, name, exts) : "";
        if (!archive.empty())
            layout.note = Fmt_Format(Msg_Translate("横にある%sにパックされたゲームを遊ぶには、%sを収めたフォルダを指定してください：%s"),
                                     archive.c_str(), archive.c_str(), parent.c_str());
        return layout;
    }
    layout.folder = folder;
    if (!DataEntry(folder, "BasicData", exts).empty()) {
        // A data folder is its own root, whatever its name: nothing outside
        // the folder the user named is read or written because of a name the
        // game chose. "Data" is the name of a shipped game's data folder; the
        // whole game is the folder around it, when the user names that one.
        layout.isGame = true;
        layout.root = WithSlash(folder);
        if (IsDataName(NameOf(folder)) && folder != "/")
            layout.note = Fmt_Format(Msg_Translate("%s はゲームのデータフォルダです。周りのフォルダとは別に、これだけで遊びます。ゲーム全体を遊ぶには、これを収めたフォルダを指定してください"),
                                     folder.c_str());
        return layout;
    }
    if (const std::string data = DataEntry(folder, "Data", exts); !data.empty()) {
        layout.isGame = true;
        layout.root = WithSlash(folder);
        layout.dataDirName = data + "/";
        // Both the folder and its archive: the file layer takes each file
        // from the archive first, so a maker who packed the game and goes on
        // editing the folder would test the old archive without knowing.
        const std::string archive = ArchiveEntry(folder, "Data", exts);
        if (!archive.empty() && !Entry(folder, "Data", Kind::Folder).empty())
            layout.note = Fmt_Format(Msg_Translate("%s には Data フォルダ（%s/）とデータアーカイブ %s の両方があります。アーカイブから遊び、アーカイブにないファイルだけを %s/ から読みます"),
                                     folder.c_str(), data.c_str(), archive.c_str(), data.c_str());
        return layout;
    }
    // Nothing of a game but a link in its place: say why it does not count.
    for (const char* name : {"Data", "BasicData"}) {
        std::string link = Entry(folder, name, Kind::Link);
        if (link.empty()) link = ArchiveEntry(folder, name, exts, Kind::Link);
        if (!link.empty()) {
            layout.note = Fmt_Format(Msg_Translate("%s/%s はシンボリックリンクです。ゲームのフォルダの中のリンクはたどりません"),
                                     folder.c_str(), link.c_str());
            break;
        }
    }
    return layout;
}

bool Shell_IsLink(const std::string& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(WithoutSlash(path), ec));
}

std::string Shell_GameFolderWants(const std::string& archiveExt) {
    const std::string ext = archiveExt.empty() ? std::string(g_ArchiveExtList[0]) : archiveExt;
    return "BasicData, Data/ or a data archive (Data" + ext + ", BasicData" + ext + ")";
}

namespace {

// The root's name as a folder name: no "\" (a separator to the safe writer),
// never empty, "." or "..".
std::string FolderNamePart(const std::string& path) {
    std::string name = NameOf(path);
    for (char& c : name)
        if (c == '\\') c = '_';
    if (name.empty() || name == "." || name == ".." || name == "/") name = "game";
    return name;
}

constexpr int kMaxOwnFolderTries = 99;  // "-2" to "-99": room kept in the name
constexpr size_t kOwnerFileMax = 1 << 20;

enum class Owner { Missing, This, Other };

// Whose a folder is by one owner record: the file `file` in `folder`.
Owner ReadOwner(const std::string& folder, const std::string& file, const std::string& expected) {
    // A name no file system takes is no record: it cannot be there.
    if (file.size() > kMaxNameBytes) return Owner::Missing;
    std::vector<uint8_t> bytes;
    const SafeFileError e = SafeFile_Read(folder, file, bytes, kOwnerFileMax);
    if (e == SAFE_NOT_FOUND) return Owner::Missing;
    // Anything else that is not this root's path (a link, a folder, a file
    // that cannot be read) is another's: the folder is left alone.
    if (e != SAFE_OK) return Owner::Other;
    return std::string(bytes.begin(), bytes.end()) == expected ? Owner::This : Owner::Other;
}

// Whose the folder `name` of parent is: by the record beside it, which no
// game can reach (a game writes only inside its own folder), else by the
// owner file inside it that earlier versions wrote. Once the record beside
// is there, the file inside no longer counts: a game that writes that name
// cannot give its folder away.
Owner OwnerOf(const std::string& parent, const std::string& name, const std::string& expected) {
    const Owner beside = ReadOwner(parent, name + kOwnerRecordExt, expected);
    if (beside != Owner::Missing) return beside;
    return ReadOwner(WithSlash(parent) + name, kOwnerFileName, expected);
}

// Why the record of the folder `name` can never be written, or "" when it may be.
std::string RecordNameRefused(const std::string& name) {
    if ((name + kOwnerRecordNewExt).size() <= kMaxNameBytes) return {};
    return "its name would be longer than the " + std::to_string(kMaxNameBytes) + " bytes a file name may have";
}

// Writes the record beside a folder that has none (no owner yet, or an owner
// file inside that names this root) without ever replacing one that appeared
// meanwhile (another player starting at the same moment), then says whose
// the folder is. When the record could not be written and none is there,
// `refused` says why.
Owner Claim(const std::string& parent, const std::string& name, const std::string& expected, std::string* refused) {
    const std::string record = name + kOwnerRecordExt;
    const std::string fresh = name + kOwnerRecordNewExt;
    std::string why = RecordNameRefused(name);
    if (why.empty()) {
        const SafeFileError wrote = SafeFile_Write(parent, fresh, expected.data(), expected.size());
        if (wrote != SAFE_OK) {
            why = SafeFile_ErrorText(wrote);
        } else if (const SafeFileError moved = SafeFile_RenameNoReplace(parent, fresh, record); moved != SAFE_OK) {
            SafeFile_Remove(parent, fresh);
            why = SafeFile_ErrorText(moved);
        }
    }
    const Owner owner = ReadOwner(parent, record, expected);
    if (owner == Owner::Missing) *refused = why.empty() ? std::string("it could not be read back") : why;
    return owner;
}

// The entry `name` of the folder exactly as spelled (no other letter case).
// A link there is the user's own (no game writes in the user's data folder)
// and is followed.
fs::file_status ExactEntry(const std::string& folder, const std::string& name) {
    std::error_code ec;
    const fs::path at = fs::path(folder) / name;
    const fs::file_status st = fs::status(at, ec);
    return fs::exists(st) ? st : fs::symlink_status(at, ec);
}

}  // namespace

std::string Shell_OwnWriteFolderName(const std::string& root) {
    const std::string path = WithoutSlash(root);
    // 128 bits of SHA-256: no one finds a second path with the same name.
    const std::string hash = Plat_Sha256Hex(path).substr(0, 32);
    // "-" before the hash; "-<n>" and the record's ".owner.new" after it.
    const size_t room = kMaxNameBytes - 1 - hash.size() - 3 - std::char_traits<char>::length(kOwnerRecordNewExt);
    return "vorn-player/" + CutName(FolderNamePart(path), room) + "-" + hash;
}

std::string Shell_OldWriteFolderName(const std::string& root) {
    const std::string path = WithoutSlash(root);
    uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return "vorn-player/" + CutName(FolderNamePart(path), kMaxNameBytes - 17) + "-" + hex;
}

OwnWriteFolder Shell_ClaimOwnWriteFolder(const std::string& userDataDir, const std::string& root,
                                         const std::string& name, const std::string& oldName) {
    OwnWriteFolder out;
    const size_t slash = name.find_last_of('/');
    const std::string below = slash == std::string::npos ? std::string() : name.substr(0, slash);
    const std::string parent = WithoutSlash(WithSlash(userDataDir) + below);
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string expected = WithoutSlash(root) + "\n";
    // Made as the XDG rules ask: every missing folder, the user's data folder
    // included, readable by its owner only.
    const SafeFileError made = SafeFile_MakeFolderPath(parent, 0700);
    if (made != SAFE_OK) {
        out.error = std::string("the write folder ") + WithSlash(parent) + last + " cannot be made (" +
                    SafeFile_ErrorText(made) + ")";
        return out;
    }
    // An earlier version's folder of this root's old name. That name is a
    // 64-bit hash another root's path can be made to share, so only a folder
    // that names this root moves here; one that names no root is left where
    // it is, unread, for the user to move (see oldLeft).
    const std::string old = oldName.substr(oldName.find_last_of('/') + 1);
    Owner oldOwner = Owner::Other;
    if (!oldName.empty() && fs::is_directory(ExactEntry(parent, old))) {
        oldOwner = OwnerOf(parent, old, expected);
        if (oldOwner == Owner::Missing) out.oldLeft = WithSlash(parent) + old;
    }
    // A folder whose record cannot be written is no one's, and every further
    // name would fail the same way: the search stops there, saying why,
    // instead of leaving an empty folder at every name.
    const auto recordRefused = [&](const std::string& candidate, const std::string& why) {
        out.error = "the write folder's owner record " + WithSlash(parent) + candidate + kOwnerRecordExt +
                    " cannot be written (" + why + ")";
        out.adopted.clear();
        return out;
    };
    for (int n = 1; n <= kMaxOwnFolderTries; ++n) {
        const std::string candidate = n == 1 ? last : last + "-" + std::to_string(n);
        if (const std::string why = RecordNameRefused(candidate); !why.empty()) return recordRefused(candidate, why);
        fs::file_status st = ExactEntry(parent, candidate);
        bool made = false;
        if (!fs::exists(st)) {
            if (n == 1 && oldOwner == Owner::This && SafeFile_RenameNoReplace(parent, old, candidate) == SAFE_OK) {
                out.adopted = WithSlash(parent) + old;
            } else if (const SafeFileError e = SafeFile_MakeFolders(parent, candidate, 0700); e == SAFE_OK) {
                made = true;
            } else if (!fs::exists(ExactEntry(parent, candidate))) {
                out.error = "the write folder " + WithSlash(parent) + candidate + " cannot be made (" +
                            SafeFile_ErrorText(e) + ")";
                return out;
            }
            st = ExactEntry(parent, candidate);
        }
        if (!fs::is_directory(st)) continue;  // a file, a dangling link, or a folder of another spelling
        Owner owner = OwnerOf(parent, candidate, expected);
        // No owner yet, or only the file inside an earlier version wrote: the
        // record beside the folder is written now.
        if (owner == Owner::Missing || (owner == Owner::This && ReadOwner(parent, candidate + kOwnerRecordExt,
                                                                          expected) == Owner::Missing)) {
            std::string refused;
            owner = Claim(parent, candidate, expected, &refused);
            if (owner == Owner::Missing) {
                // What this start made or moved goes back as it was: an
                // empty folder is removed (one that filled meanwhile stays),
                // an earlier version's folder gets its old name again.
                std::error_code ec;
                if (made) fs::remove(fs::path(parent) / candidate, ec);
                if (!out.adopted.empty()) SafeFile_RenameNoReplace(parent, candidate, old);
                return recordRefused(candidate, refused);
            }
        }
        if (owner == Owner::This) {
            out.folder = WithSlash(WithSlash(parent) + candidate);
            if (!out.oldLeft.empty()) out.oldLeftTarget = out.folder;
            return out;
        }
        out.adopted.clear();
    }
    out.error = "every write folder of the name " + WithSlash(parent) + last + " belongs to another game";
    return out;
}

namespace {

// The path as one word for a POSIX shell.
std::string ShellWord(const std::string& path) {
    std::string word = "'";
    for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace

std::string Shell_OldFolderAdvice(const OwnWriteFolder& own) {
    if (own.oldLeft.empty() || own.oldLeftTarget.empty()) return {};
    const std::string from = WithoutSlash(own.oldLeft);
    const std::string to = WithoutSlash(own.oldLeftTarget);
    return "an earlier version's folder " + from +
           " may hold this game's saves, but it does not say which game it belongs to (another game's path can "
           "give it the same name), so it is left where it is and not read; if it is this game's, end the game "
           "and move its files into the game's folder: cp -a " +
           ShellWord(from + "/.") + " " + ShellWord(to) + " && rm -r " + ShellWord(from);
}

bool Shell_FolderHolds(const std::string& outer, const std::string& inner) {
    std::string at = Plat_RealPath(inner);
    if (at.empty() || Plat_RealPath(outer).empty()) return false;
    for (;;) {
        if (Plat_SameFolder(outer, at)) return true;
        if (at == "/") return false;
        at = ParentOf(at);
    }
}

const char* Shell_WhyRootIsNotWritten(const RootWriteFacts& facts) {
    if (facts.isPlayersFolder) return "the game is in the player's own folder, which is never written";
    if (facts.holdsPlayer) return "the player's own folder lies inside the game folder, which is never written";
    // Said of the game, not of a folder named: the demo a build in the cache
    // plays is one too, with no folder named by the user.
    if (facts.isDataFolder)
        return "the game's folder is a data folder on its own (it holds BasicData), which is never written";
    if (!facts.writable) return "the game folder cannot be written";
    // Files the superuser made there would be the superuser's: the owner's
    // own saves and settings could no longer be written.
    if (facts.userId == 0 && facts.ownerKnown && facts.ownerId != 0)
        return "the player runs as the superuser and the game folder belongs to another user, so it is not "
               "written (play as that user to keep saves in the game folder)";
    // Saves and settings the superuser left where every account reads them
    // would be every account's: each player would continue from them. Said as
    // the folder's modes say it: nobody need have installed anything.
    if (facts.userId == 0 && facts.installedForAll)
        return "the player runs as the superuser and every account may read the game folder while no other may "
               "write it, so it is not written (every player would continue from the superuser's saves)";
    return nullptr;
}

bool Shell_IsInstalledForAll(const std::string& folder) {
    std::string at = Plat_RealPath(folder);
    if (at.empty()) return false;
    std::error_code ec;
    const fs::perms mode = fs::status(at, ec).permissions();
    if (ec || (mode & (fs::perms::others_read | fs::perms::others_exec)) !=
                  (fs::perms::others_read | fs::perms::others_exec) ||
        (mode & (fs::perms::group_write | fs::perms::others_write)) != fs::perms::none)
        return false;
    // Every folder above must let other accounts through.
    while (at != "/") {
        at = ParentOf(at);
        const fs::perms above = fs::status(at, ec).permissions();
        if (ec || (above & fs::perms::others_exec) == fs::perms::none) return false;
    }
    return true;
}
