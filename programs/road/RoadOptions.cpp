/*
 * Turns the command line into a Plan in one pass over the arguments, where a later option
 * overrides an earlier one. Flags and the path are matched by name; options with a number share
 * one table that holds the name, the range and the function storing the value. A problem comes
 * back as text, and plan may by then hold part of the options, so it is fit for use only when the
 * text is empty and help is false.
 */
#include "programs/road/RoadOptions.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace road {

// The range of --streams repeats kCounts, and the defaults repeat Plan and readOptions, so a
// change there has to be made here too.
const char* const kUsage =
    "usage: archmgr-road [options]\n"
    "\n"
    "Plays a backup and its restore through the archive manager's service object, in\n"
    "this process, on a catalogue it creates (or opens and adds to), and prints what\n"
    "was written and found, and the requests per kind with their time. Each stream\n"
    "runs on its own thread and sessions: it takes a stream of the backup job (the\n"
    "pipeline), writes archive files chunk by chunk (new chunk id, the chunk's volume,\n"
    "close and commit), finalises them and releases its stream; then it asks for the\n"
    "restore's data path and finds every chunk again (by offset, and from chunk to\n"
    "chunk with its media). Exits 1 when a reply carries a failure status (naming\n"
    "the request) or the run cannot start, saying why on standard error, and 2 for\n"
    "a bad command line.\n"
    "\n"
    "  --catalog PATH      the catalogue file (default archmgr-road/catalog.db);\n"
    "                      its history file and a folder of key files lie beside it\n"
    "  --streams N         backup streams, 1 to 64 (default 1)\n"
    "  --files N           archive files per stream (default 2)\n"
    "  --chunks N          chunks per archive file (default 4)\n"
    "  --chunk-mib N       size a chunk records, in MiB (default 64)\n"
    "  --encrypted         back up to a copy that encrypts (built-in key provider):\n"
    "                      each archive file's data key is fetched for the backup\n"
    "                      and again for the restore, and must be the same\n"
    "  --no-progress       no progress lines (otherwise on standard error once the\n"
    "                      run takes more than a few seconds: the chunks committed\n"
    "                      and those the restore found)\n"
    "  --help              this text\n"
    "\n"
    "Logs go to the log folder (ARCHMGR_LOG_DIR, else $HOME/.local/share/archmgr/log).\n";

namespace {

// The number must fill the whole text: "4x" stops at the x and is refused. Too large a number
// makes strtoll return the largest long long, which is above every limit in kCounts. value is
// written even when the result is false.
bool number(const char* text, long long low, long long high, long long& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return *end == '\0' && value >= low && value <= high;
}

}  // namespace

std::string readOptions(int argc, char** argv, Plan& plan, bool& help) {
    help = false;
    plan.catalogPath = "archmgr-road/catalog.db";
    struct Count {
        const char* name;
        long long low, high;
        void (*set)(Plan&, long long);
    };
    // The lambdas capture nothing, so they convert to plain function pointers. For --chunk-mib the
    // shift turns MiB into bytes: 64 gives 67108864, and the limit of 1048576 gives 2 to the power
    // 40, which needs a 64-bit chunkBytes.
    static const Count kCounts[] = {
        {"--streams", 1, 64, [](Plan& p, long long v) { p.streams = static_cast<int>(v); }},
        {"--files", 1, 100000, [](Plan& p, long long v) { p.archiveFiles = static_cast<int>(v); }},
        {"--chunks", 1, 1000000, [](Plan& p, long long v) { p.chunks = static_cast<int>(v); }},
        {"--chunk-mib", 1, 1 << 20, [](Plan& p, long long v) { p.chunkBytes = v << 20; }},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Ends the reading at once, so arguments after --help are not checked.
        if (option == "--help") {
            help = true;
            return "";
        }
        if (option == "--encrypted") {
            plan.encrypted = true;
            continue;
        }
        if (option == "--no-progress") {
            plan.progress = false;
            continue;
        }
        // Null after the last argument: a closing "--files" then reaches number, which refuses it,
        // and the message names the range 1 to 100000.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--catalog") {
            if (!value || !*value) return "--catalog needs a path";
            plan.catalogPath = value;
            ++i;
            continue;
        }
        const Count* count = nullptr;
        for (const Count& c : kCounts)
            if (option == c.name) count = &c;
        if (!count) return "unknown option " + std::string(option);
        long long n = 0;
        if (!number(value, count->low, count->high, n))
            return std::string(count->name) + " needs a number from " + std::to_string(count->low) + " to " +
                   std::to_string(count->high);
        count->set(plan, n);
        ++i;
    }
    return "";
}

}  // namespace road
