#pragma once
#include "data/HugePageAllocator.h"

#include <cstdint>
#include <utility>
#include <vector>

// Shell's method over Knuth's gaps (1, 4, 13, 40, ...), in place. Not
// stable: the order of equal elements is the one these exact steps give,
// including which element is passed first to compare (the one at the higher
// position); compare(a, b) < 0 moves a in front of b.
template <typename Element, typename Compare> void ShellSort(Element* elements, int n, Compare compare)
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
        const int step = int(h);
        for (int i = step; i < n; ++i) {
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
