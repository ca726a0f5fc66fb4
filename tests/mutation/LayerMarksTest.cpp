// The text that the database layer writes from a family's columns (a read's
// column list, an insert, a whole record's SET list) is marked as the layer's
// own when a statement of a real family is recorded, and the where text beside
// it is not. The process is tests/support/mutation/LayerChild.cpp.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The points of each recorded statement of the table, by the statement's first words.
std::map<std::string, json> recordedPoints(const fs::path& folder) {
    std::map<std::string, json> points;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".jsonl") continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            const json record = json::parse(line);
            if (!record.contains("points")) continue;
            const std::string text = record["text"];
            for (const char* start : {"INSERT INTO archAgingRule", "SELECT ", "UPDATE archAgingRule SET"})
                if (text.rfind(start, 0) == 0 && text.find("archAgingRule") != std::string::npos)
                    points[start] = record["points"];
        }
    }
    return points;
}

// kind -> {points of the layer's text, other points}
std::map<std::string, std::pair<int, int>> byKind(const json& points) {
    std::map<std::string, std::pair<int, int>> kinds;
    for (const json& point : points) {
        auto& [layer, other] = kinds[point["kind"].get<std::string>()];
        ++(point.value("layer", false) ? layer : other);
    }
    return kinds;
}

TEST(LayerMarks, AFamilysColumnListsAreTheLayersOwnAndItsWhereTextIsNot) {
    char made[] = "/tmp/archmgr-layer-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const fs::path folder = made;
    const pid_t child = fork();
    if (child == 0) {
        execl(MUTATION_LAYER_CHILD, "mutation_layer_child", folder.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const auto points = recordedPoints(folder);
    ASSERT_EQ(points.size(), 3u);
    const auto insert = byKind(points.at("INSERT INTO archAgingRule"));
    EXPECT_GT(insert.at("values-swap").first, 0);
    for (const auto& [kind, counts] : insert) EXPECT_EQ(counts.second, 0) << kind;

    const auto read = byKind(points.at("SELECT "));
    EXPECT_GT(read.at("select-swap").first, 0);
    EXPECT_EQ(read.at("select-swap").second, 0);
    EXPECT_EQ(read.at("comparison"), std::make_pair(0, 1));  // copyId = ?

    const auto update = byKind(points.at("UPDATE archAgingRule SET"));
    EXPECT_GT(update.at("set-dropped").first, 0);
    EXPECT_EQ(update.at("set-dropped").second, 0);
    EXPECT_EQ(update.at("comparison"), std::make_pair(0, 1));  // the row's key
    fs::remove_all(folder);
}

}  // namespace
