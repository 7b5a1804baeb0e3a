#pragma once
// TOrvoObjectList<T>: the owning list under every collection of the model.
// Items are held by unique_ptr, so their addresses stay stable while the list
// grows; an index outside 0..Count-1 raises EArgumentOutOfRange.

#include "platform/exceptions.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvo {

template <typename T> class TOrvoObjectList {
public:
    TOrvoObjectList() = default;
    TOrvoObjectList(const TOrvoObjectList &) = delete;
    TOrvoObjectList &operator=(const TOrvoObjectList &) = delete;
    TOrvoObjectList(TOrvoObjectList &&) noexcept = default;
    TOrvoObjectList &operator=(TOrvoObjectList &&) noexcept = default;
    virtual ~TOrvoObjectList() = default;

    // Creates an item at the end and returns it.
    T &New() {
        items_.push_back(std::make_unique<T>());
        return *items_.back();
    }

    // Adopts an item at the end; returns its index.
    int Add(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return Count() - 1;
    }

    // Adopts an item at index (0..Count).
    void Insert(int index, std::unique_ptr<T> item) {
        if (index < 0 || index > Count())
            throw EArgumentOutOfRange(outOfRange(index));
        items_.insert(items_.begin() + index, std::move(item));
    }

    T &GetItem(int index) { return *items_[checked(index)]; }
    const T &GetItem(int index) const { return *items_[checked(index)]; }
    T &Items(int index) { return GetItem(index); }
    const T &Items(int index) const { return GetItem(index); }
    T &operator[](int index) { return GetItem(index); }
    const T &operator[](int index) const { return GetItem(index); }

    // Frees the item at index and adopts the new one in its place.
    void SetItem(int index, std::unique_ptr<T> item) { items_[checked(index)] = std::move(item); }

    // Frees the item at index.
    void Delete(int index) { items_.erase(items_.begin() + checked(index)); }

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    void Clear() { items_.clear(); }

    // Iteration over the items themselves (not the pointers).
    template <typename It> class Iter {
    public:
        explicit Iter(It it) : it_(it) {}
        auto &operator*() const { return **it_; }
        auto *operator->() const { return it_->get(); }
        Iter &operator++() {
            ++it_;
            return *this;
        }
        bool operator==(const Iter &o) const { return it_ == o.it_; }

    private:
        It it_;
    };
    using iterator = Iter<typename std::vector<std::unique_ptr<T>>::iterator>;
    using const_iterator = Iter<typename std::vector<std::unique_ptr<T>>::const_iterator>;
    iterator begin() { return iterator(items_.begin()); }
    iterator end() { return iterator(items_.end()); }
    const_iterator begin() const { return const_iterator(items_.cbegin()); }
    const_iterator end() const { return const_iterator(items_.cend()); }

private:
    std::size_t checked(int index) const {
        if (index < 0 || index >= Count())
            throw EArgumentOutOfRange(outOfRange(index));
        return static_cast<std::size_t>(index);
    }
    static std::string outOfRange(int index) {
        return "Índice fora dos limites (" + std::to_string(index) + ")";
    }

    std::vector<std::unique_ptr<T>> items_;
};

} // namespace orvo
