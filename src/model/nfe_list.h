#pragma once
// Building blocks of the invoice model.
//
// TNFeGroup<T>: base of every group. A group is plain data; its copy is a
// copy of every field in declaration order, owned groups and lists included
// (the lists below copy their items, never share them).
//
// TNFeList<T>: base of every collection. It owns its items (their addresses
// stay stable while the list grows); copying a list frees the target's items
// and then creates a fresh copy of each source item, in order.

#include "platform/types/object_list.h"

#include <memory>

namespace orvo {

template <typename Derived> struct TNFeGroup {
    // Makes this group equal to Source, deep: nothing is shared afterwards.
    void Assign(const Derived &Source) { static_cast<Derived &>(*this) = Source; }

    bool operator==(const TNFeGroup &) const = default;
};

template <typename T> class TNFeList : public TOrvoObjectList<T> {
    using Base = TOrvoObjectList<T>;

public:
    using ItemType = T;

    TNFeList() = default;
    TNFeList(const TNFeList &Source) : Base() { Assign(Source); }
    TNFeList &operator=(const TNFeList &Source) {
        Assign(Source);
        return *this;
    }
    TNFeList(TNFeList &&) noexcept = default;
    TNFeList &operator=(TNFeList &&) noexcept = default;
    ~TNFeList() override = default;

    // Add() creates an item exactly as New() does; Add(item) adopts one.
    using Base::Add;
    T &Add() { return this->New(); }

    // Frees this list's items, then appends a copy of each item of Source.
    void Assign(const TNFeList &Source) {
        if (&Source == this)
            return;
        this->Clear();
        for (const T &item : Source)
            this->New() = item;
    }

    bool operator==(const TNFeList &other) const {
        if (this->Count() != other.Count())
            return false;
        for (int i = 0; i < this->Count(); ++i)
            if (!(this->GetItem(i) == other.GetItem(i)))
                return false;
        return true;
    }
};

} // namespace orvo
