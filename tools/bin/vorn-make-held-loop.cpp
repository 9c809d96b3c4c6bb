#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gamedata/Database.h"
#include "writer/DataFileSeal.h"
#include "writer/DatabaseWriter.h"
#include "writer/EventWriter.h"
#include "writer/GameFolderWriter.h"

// Writes a game whose parallel common event loops for ever over one kind of
// work, with no wait, so the frame's work meter holds it in every frame: the
// processor time of such a held frame is what a spent meter costs.
//   vorn-make-held-loop ROOT KIND
// ROOT (new or empty) gets the game's data in ROOT/Data and the files the
// loop reads in ROOT; run the player on ROOT. KIND is one of:
//   range121   a variable operation over the 100 normal variables
//   range121v  the same, its target and operands named through variables
//   read       a string command reading a 1 MiB file
//   miss       a string command reading a name no place holds, in a root
//              of 5,000 files
//   csv        an import of a 16 MB CSV of two 8 MB texts into two rows
//   csvshort   an import of 20,000 rows of three short fields
namespace {

EventCommand Cmd(std::vector<int32_t> args, int indent = 0, std::vector<std::string> strings = {}) {
    EventCommand c = Writer_MakeCommand(std::move(args), std::move(strings));
    c.indent = static_cast<uint8_t>(indent);
    return c;
}

bool WriteText(const std::string& path, const std::string& text) {
    return Writer_WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

constexpr int32_t kRange = 1 << 16;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: vorn-make-held-loop ROOT range121|range121v|read|miss|csv|csvshort\n", stderr);
        return 2;
    }
    std::string root = argv[1];
    const std::string kind = argv[2];
    if (Writer_FolderIsTaken(root)) {
        std::fprintf(stderr, "vorn-make-held-loop: %s already holds files\n", root.c_str());
        return 1;
    }
    if (root.back() != '/') root += '/';
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.textPalette = true;
    plan.normalVariables = 100;
    std::vector<EventCommand> setup;
    EventCommand work;
    DataBase variable = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    bool ok = true;
    if (kind == "range121") {
        work = Cmd({121, 2000000, 2000001, 1, kRange | (1 << 3), 99}, 1);
    } else if (kind == "range121v") {
        for (int k = 0; k < 100; ++k) setup.push_back(Cmd({121, 2000000 + k, 2000000 + k, 0, 1 << 2}));
        work = Cmd({121, 2000000, 2000001, 2000002, kRange | (1 << 4) | (1 << 5) | (1 << 6), 99}, 1);
    } else if (kind == "read" || kind == "miss") {
        work = Cmd({122, 3000002, 5 << 8, 0}, 1, {kind == "read" ? "big.txt" : "missing.txt"});
        if (kind == "read") {
            ok = WriteText(root + "big.txt", std::string(size_t{1} << 20, 'r'));
        } else {
            for (int k = 0; ok && k < 5000; ++k) ok = WriteText(root + "picture" + std::to_string(k) + ".png", "");
        }
    } else if (kind == "csv") {
        Writer_AddType(variable, "Texts", "NS", 2);
        const std::string text(8000000, 't');
        ok = WriteText(root + "rows.csv", "\"a\",\"b\",\r\n1,\"" + text + "\",\r\n2,\"" + text + "\",\r\n");
        work = Cmd({251, 0, 0, 0, 2 << 8, 2}, 1, {"rows.csv"});
    } else if (kind == "csvshort") {
        Writer_AddType(variable, "Rows", "NSN", 20000);
        std::string csv = "\"a\",\"b\",\"c\",\r\n";
        for (int r = 0; r < 20000; ++r) csv += std::to_string(r) + ",\"ab\"," + std::to_string(r % 7) + ",\r\n";
        ok = WriteText(root + "rows.csv", csv);
        work = Cmd({251, 0, 0, 0, 2 << 8, 20000}, 1, {"rows.csv"});
    } else {
        std::fprintf(stderr, "vorn-make-held-loop: unknown kind '%s'\n", kind.c_str());
        return 2;
    }
    plan.parallelScript = setup;
    plan.parallelScript.push_back(Cmd({170}));
    plan.parallelScript.push_back(work);
    plan.parallelScript.push_back(Cmd({498}));
    const std::string data = root + "Data/";
    ok = ok && Writer_WriteGameFolder(data, plan) && Writer_WriteDatabase(data + "BasicData", "CDataBase", variable);
    if (!ok) {
        std::fprintf(stderr, "vorn-make-held-loop: could not write %s\n", root.c_str());
        return 1;
    }
    return 0;
}
