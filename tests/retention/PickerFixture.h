#pragma once
// The base of the job-property picker fixtures: a fresh catalogue, a clock
// the test sets, the picker's hour stamps cleared before and after, and rows
// put in by column.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/seams/Seams.h"
#include "tests/support/TestCatalog.h"

namespace zk::test {

template <class Picker>
class PickerFixture : public CatalogTest {
protected:
    PickerFixture() { Picker::resetHourStamps(); }
    ~PickerFixture() override {
        zk::seams::resetAll();
        Picker::resetHourStamps();
    }

    void setClock(long long t) {
        zk::seams::setWallClock([t] { return static_cast<int64_t>(t); });
    }

    void sql(const std::string& text) const { ASSERT_EQ(catalog.exec(text), 0) << text; }

    // The named columns of the row of the where text, in the order named.
    std::vector<long long> storedValues(const std::string& table, const std::string& where,
                                        std::initializer_list<const char*> columns) const {
        std::vector<long long> values;
        for (const char* column : columns)
            values.push_back(catalog.scalar("SELECT " + std::string(column) + " FROM " + table + " WHERE " + where));
        return values;
    }

    // One row of the table: its columns and their values, in order.
    void insertRow(const std::string& table, std::initializer_list<std::pair<const char*, long long>> values) const {
        std::string columns, numbers;
        for (const auto& [column, value] : values) {
            columns += (columns.empty() ? "" : ", ") + std::string(column);
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(value);
        }
        sql("INSERT INTO " + table + " (" + columns + ") VALUES (" + numbers + ")");
    }
};

}  // namespace zk::test
