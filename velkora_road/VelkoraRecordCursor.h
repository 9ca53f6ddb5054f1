// Walks the fields of one record line (internal to the reader).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "VelkoraNumberRules.h"
#include "VelkoraText.h"

class VKBaseObj;

class VelkoraRecordCursor
{
public:
    // [begin, end) is the line without its LF.
    VelkoraRecordCursor(const char* begin, const char* end) : m_p(begin), m_end(end) {}

    // A field whose number was out of range or not a number, with the value it read as.
    struct Issue
    {
        int column; // 1-based
        velkora_detail::NumberStatus status;
        std::string_view text;
        double value;
    };

    int Int()
    {
        ++m_column;
        int v = 0;
        if (Present()) {
            velkora_detail::NumberStatus s;
            const char* stop = velkora_detail::ScanInt(m_p, m_end, v, s);
            if (s != velkora_detail::NumberStatus::Ok) [[unlikely]]
                Note(s, stop, v);
            Advance(stop);
        }
        return v;
    }
    double Real()
    {
        ++m_column;
        double v = 0.0;
        if (Present()) {
            velkora_detail::NumberStatus s;
            const char* stop = velkora_detail::ScanReal(m_p, m_end, v, s);
            if (s != velkora_detail::NumberStatus::Ok) [[unlikely]]
                Note(s, stop, v);
            Advance(stop);
        }
        return v;
    }
    char Char()
    {
        ++m_column;
        const char *b, *e;
        Next(b, e);
        return b < e ? *b : '\0';
    }
    std::wstring Text()
    {
        ++m_column;
        const char *b, *e;
        Next(b, e);
        return VelkoraDecodeText(std::string_view(b, static_cast<size_t>(e - b)));
    }
    // Number of fields asked for that the line did not have.
    int Missing() const { return m_missing; }
    // Numeric fields that were out of range or not a number, in column order.
    const std::vector<Issue>& Issues() const { return m_issues; }
    // The fields after those read so far, without the line's CR (empty when none follow).
    std::string_view Rest() const
    {
        if (!m_afterComma)
            return {};
        const char* e = m_end;
        if (e > m_p && e[-1] == '\r')
            --e;
        return std::string_view(m_p, static_cast<size_t>(e - m_p));
    }

private:
    void Note(velkora_detail::NumberStatus s, const char* stop, double value)
    {
        m_issues.push_back(Issue{m_column, s, std::string_view(m_p, static_cast<size_t>(stop - m_p)), value});
    }

    // True when the line has a next field; counts a missing one.
    bool Present()
    {
        if (m_p < m_end && *m_p != '\r')
            return true;
        if (!m_afterComma)
            ++m_missing;
        m_afterComma = false;
        return false;
    }
    // Moves past the field that ended at stop (a ',', a '\r' or the line end).
    void Advance(const char* stop)
    {
        m_afterComma = stop < m_end && *stop == ',';
        m_p = m_afterComma ? stop + 1 : stop;
    }

    // The next field [b, e): up to a comma, CR or the line end. A field the line lacks is
    // empty; the position never moves back or into another field.
    void Next(const char*& b, const char*& e)
    {
        const char* p = m_p;
        if (p >= m_end || *p == '\r') {
            if (!m_afterComma)
                ++m_missing;
            m_afterComma = false;
            b = e = p;
            return;
        }
        b = p;
        while (p < m_end && *p != ',' && *p != '\r')
            ++p;
        e = p;
        m_afterComma = p < m_end && *p == ',';
        m_p = m_afterComma ? p + 1 : p;
    }

    const char* m_p;
    const char* m_end;
    bool m_afterComma = false;
    int m_missing = 0;
    int m_column = 0;
    std::vector<Issue> m_issues;
};

// Makes the object of one record line of the kind (defined with the column tables).
VKBaseObj* VelkoraParseRecord(int fileTypeId, VelkoraRecordCursor& c);
