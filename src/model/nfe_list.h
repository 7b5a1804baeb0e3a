#pragma once
// Building blocks of the invoice model.
//
// NFeGroup<T>: base of every group. A group is plain data; its copy is a
// copy of every field in declaration order, owned groups and lists included
// (the lists below copy their items, never share them).
//
// NFeList<T>: base of every collection. It owns its items (their addresses
// stay stable while the list grows); copying a list frees the target's items
// and then creates a fresh copy of each source item, in order.

#include "platform/types/object_list.h"

#include <memory>

namespace orvo {

template <typename Derived> struct NFeGroup {
    // Makes this group equal to Source, deep: nothing is shared afterwards.
    void Assign(const Derived &Source) { static_cast<Derived &>(*this) = Source; }

    bool operator==(const NFeGroup &) const = default;
};

template <typename T> class NFeList : public TOrvoObjectList<T> {
    using Base = TOrvoObjectList<T>;

public:
    using ItemType = T;

    NFeList() = default;
    NFeList(const NFeList &Source) : Base() { Assign(Source); }
    NFeList &operator=(const NFeList &Source) {
        Assign(Source);
        return *this;
    }
    NFeList(NFeList &&) noexcept = default;
    NFeList &operator=(NFeList &&) noexcept = default;
    ~NFeList() override = default;

    // Add() creates an item exactly as New() does; Add(item) adopts one.
    using Base::Add;
    T &Add() { return this->New(); }

    // Frees this list's items, then appends a copy of each item of Source.
    void Assign(const NFeList &Source) {
        if (&Source == this)
            return;
        this->Clear();
        for (const T &item : Source)
            this->New() = item;
    }

    bool operator==(const NFeList &other) const {
        if (this->Count() != other.Count())
            return false;
        for (int i = 0; i < this->Count(); ++i)
            if (!(this->GetItem(i) == other.GetItem(i)))
                return false;
        return true;
    }
};

} // namespace orvo
