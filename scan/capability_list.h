// A capability setting as the scan window sees it: items, a range and a current value,
// with marks telling which of them were changed since the marks were last cleared.
#pragma once

#include <cstddef>
#include <vector>

namespace pagimo::scan {

enum class ChangeMark : unsigned { Items = 1, Range = 2, Current = 4 };

template <typename T>
class TIECapabilityList {
public:
    const std::vector<T>& Items() const { return m_items; }
    std::size_t Count() const { return m_items.size(); }
    T Item(std::size_t i) const { return m_items.at(i); }
    T Minimum() const { return m_min; }
    T Maximum() const { return m_max; }
    T Step() const { return m_step; }
    T Current() const { return m_current; }

    void SetCount(std::size_t n) {
        m_items.resize(n);
        mark(ChangeMark::Items);
    }
    void SetItem(std::size_t i, T v) {
        m_items.at(i) = v;
        mark(ChangeMark::Items);
    }
    void Add(T v) {
        m_items.push_back(v);
        mark(ChangeMark::Items);
    }
    void SetMinimum(T v) {
        m_min = v;
        mark(ChangeMark::Range);
    }
    void SetMaximum(T v) {
        m_max = v;
        mark(ChangeMark::Range);
    }
    void SetStep(T v) {
        m_step = v;
        mark(ChangeMark::Range);
    }
    void SetCurrent(T v) {
        m_current = v;
        mark(ChangeMark::Current);
    }

    // Empties the list, zeroes the range and the current value, clears every mark.
    void Clear() { *this = TIECapabilityList{}; }
    void ClearChangeMarks() { m_marks = 0; }
    bool Changed(ChangeMark m) const { return (m_marks & static_cast<unsigned>(m)) != 0; }
    bool AnyChange() const { return m_marks != 0; }

    // Position of Current among the items; -1 when absent.
    long IndexOfCurrent() const {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == m_current) return static_cast<long>(i);
        return -1;
    }

private:
    void mark(ChangeMark m) { m_marks |= static_cast<unsigned>(m); }

    std::vector<T> m_items;
    T m_min{}, m_max{}, m_step{}, m_current{};
    unsigned m_marks = 0;
};

using TIEIntegerList = TIECapabilityList<int>;
using TIEDoubleList = TIECapabilityList<double>;

}  // namespace pagimo::scan
