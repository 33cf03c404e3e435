#pragma once
// The cells of one line: column key to text, kept in ascending byte order of the keys.
//
// A line holds about ten cells, so a sorted vector beats a tree: one allocation per line
// instead of one per cell, and walking it reads contiguous memory. The interface is the part of
// std::map the program uses, with lookups by string_view. Inserting and erasing move the cells
// after the place, so iterators and references to cells do not survive a change of the set of
// keys (changing a value in place is fine).
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace corvelo::model {

class Cells {
public:
    using key_type = std::string;
    using mapped_type = std::string;
    using value_type = std::pair<std::string, std::string>;
    using storage = std::vector<value_type>;
    using iterator = storage::iterator;
    using const_iterator = storage::const_iterator;
    using size_type = std::size_t;

    Cells() = default;
    // A key given twice keeps its first value, as a map built from the same list would.
    Cells(std::initializer_list<value_type> init) : v_(init) { settle(false); }
    template <class It>
    Cells(It first, It last) : v_(first, last) { settle(false); }

    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }
    const_iterator cbegin() const { return v_.cbegin(); }
    const_iterator cend() const { return v_.cend(); }

    size_type size() const { return v_.size(); }
    bool empty() const { return v_.empty(); }
    void clear() { v_.clear(); }

    iterator lower_bound(std::string_view key) {
        return std::lower_bound(v_.begin(), v_.end(), key, [](const value_type& c, std::string_view k) { return std::string_view(c.first) < k; });
    }
    const_iterator lower_bound(std::string_view key) const { return const_cast<Cells*>(this)->lower_bound(key); }

    iterator find(std::string_view key) {
        auto it = lower_bound(key);
        return it != v_.end() && it->first == key ? it : v_.end();
    }
    const_iterator find(std::string_view key) const { return const_cast<Cells*>(this)->find(key); }
    bool contains(std::string_view key) const { return find(key) != end(); }
    size_type count(std::string_view key) const { return contains(key) ? 1 : 0; }

    std::string& at(std::string_view key) {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("no cell " + std::string(key));
        return it->second;
    }
    const std::string& at(std::string_view key) const { return const_cast<Cells*>(this)->at(key); }

    std::string& operator[](std::string_view key) { return try_emplace(key).first->second; }

    // Adds the cell unless its key is there; the bool tells whether it was added.
    template <class K, class... Args>
    std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
        auto it = lower_bound(std::string_view(key));
        if (it != v_.end() && it->first == std::string_view(key)) return {it, false};
        it = v_.emplace(it, std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                        std::forward_as_tuple(std::forward<Args>(args)...));
        return {it, true};
    }
    template <class K, class V>
    std::pair<iterator, bool> emplace(K&& key, V&& value) {
        return try_emplace(std::forward<K>(key), std::forward<V>(value));
    }
    std::pair<iterator, bool> insert(value_type cell) { return try_emplace(std::move(cell.first), std::move(cell.second)); }
    template <class K, class V>
    std::pair<iterator, bool> insert_or_assign(K&& key, V&& value) {
        auto [it, added] = try_emplace(std::forward<K>(key));
        it->second = std::forward<V>(value);
        return {it, added};
    }

    iterator erase(const_iterator it) { return v_.erase(it); }
    iterator erase(iterator it) { return v_.erase(it); }
    size_type erase(std::string_view key) {
        auto it = find(key);
        if (it == end()) return 0;
        v_.erase(it);
        return 1;
    }

    bool operator==(const Cells&) const = default;

    // For readers that take cells in input order: reserve, append each cell at the end (in any
    // order, repeats allowed), then settle once. Settling orders the keys; of a repeated key the
    // later cell stays when keep_last is true, the first one otherwise.
    void reserve(size_type n) { v_.reserve(n); }
    value_type& append() { return v_.emplace_back(); }
    void settle(bool keep_last = true) {
        auto less = [](const value_type& a, const value_type& b) { return key_less(a.first, b.first); };
        bool ordered = true;
        for (std::size_t i = 1; i < v_.size() && ordered; ++i) ordered = key_less(v_[i - 1].first, v_[i].first);
        if (ordered) return;
        std::stable_sort(v_.begin(), v_.end(), less);
        std::size_t w = 0;
        for (std::size_t i = 0; i < v_.size(); ++i) {
            bool repeat = keep_last ? i + 1 < v_.size() && v_[i + 1].first == v_[i].first : w > 0 && v_[w - 1].first == v_[i].first;
            if (repeat) continue;
            if (w != i) v_[w] = std::move(v_[i]);
            ++w;
        }
        v_.resize(w);
    }

private:
    // The order of std::string's operator< (bytes as unsigned, then length), without a call for
    // the short keys lines have.
    static bool key_less(const std::string& a, const std::string& b) {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }

    storage v_;
};

}  // namespace corvelo::model
