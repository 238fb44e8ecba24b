#pragma once
#include "data/HugePageAllocator.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// One pass of Shell's method with the gap step over the chains (elements
// step apart) that start at positions from to to - 1: insertion into each
// chain, in the order of positions. Chains never touch each other, so
// passes over disjoint ranges of starts may run at the same time.
template <typename Element, typename Compare>
void ShellSortPass(Element* elements, int n, int step, int from, int to, Compare& compare)
{
    for (int start = step + from; start < n; start += step) {
        const int last = std::min(n, start + (to - from));
        for (int i = start; i < last; ++i) {
            int k = i;
            int j = i - step;
            while (j >= 0 && compare(elements[k], elements[j]) < 0) {
                using std::swap;
                swap(elements[k], elements[j]);
                k -= step;
                j -= step;
            }
        }
    }
}

// The passes of Shell's method over n elements, longest gap first: Knuth's
// gaps (..., 40, 13, 4, 1) below n.
template <typename Pass> void ShellSortGaps(int n, Pass pass)
{
    if (n < 1)
        return;
    long long h = 1;
    while (h <= n)
        h = 3 * h + 1;
    while (h > 2) {
        h /= 3;
        if (h >= n)
            continue;
        pass(int(h));
    }
}

// Shell's method, in place. Not stable: the order of equal elements is the
// one these exact steps give, including which element is passed first to
// compare (the one at the higher position); compare(a, b) < 0 moves a in
// front of b.
template <typename Element, typename Compare> void ShellSort(Element* elements, int n, Compare compare)
{
    ShellSortGaps(n, [&](int step) { ShellSortPass(elements, n, step, 0, step, compare); });
}

// An array that sorts itself in place with ShellSort. The order of equal
// elements is the one ShellSort's exact steps give, and lists rely on it.
template <typename T> class CSortableObArray {
public:
    int GetSize() const { return int(m_elements.size()); }
    bool IsEmpty() const { return m_elements.empty(); }
    const T& GetAt(int index) const { return m_elements[std::size_t(index)]; }
    const T& operator[](int index) const { return GetAt(index); }

    // compare(a, b, param) < 0 moves a (always the element at the higher
    // position) in front of b.
    template <typename Compare> void Sort(Compare compare, std::intptr_t param)
    {
        ShellSort(m_elements.data(), GetSize(), [&](const T& a, const T& b) { return compare(a, b, param); });
    }

protected:
    std::vector<T, CHugePageAllocator<T>> m_elements;
};
