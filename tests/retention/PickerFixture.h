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

// Every column of a row of a picker's property procedure, its calendar's
// included, joined by "/".
template <class Row>
std::string propertyColumns(const Row& p) {
    const long long values[] = {p.archGroupId,     p.enabled,       p.type,          p.flags,
                                p.startTime,       p.sourceCopyId,  p.deferredDays,  p.numPeriod,
                                p.dayNumber,       p.currPeriodBegin, p.currPeriodEnd, p.prevPeriodBegin,
                                p.nextPeriodEnd,   p.numOfReaders,  p.calendarId,    p.calendarType,
                                p.beginYear,       p.beginMonth,    p.beginDate};
    std::string text;
    for (long long value : values) text += (text.empty() ? "" : "/") + std::to_string(value);
    return text;
}

// The rows of a picker's property procedure (a policy, or 0 with a time for
// the properties due), each as propertyColumns gives it, joined by spaces.
template <class Procedure>
std::string propertyRows(int policy, long long time) {
    Procedure properties(nullptr);
    properties.setValues(policy, static_cast<int>(time));
    std::string text;
    int state = 0;
    while (getNextRow(&properties, &state, -1, 0) == 0)
        text += (text.empty() ? "" : " ") + propertyColumns(*properties.getDataPtr());
    return text;
}

}  // namespace zk::test
