// The slot lists of the engine's caches: two circular lists with sentinels threading a fixed
// number of slots, the free list headed by sentinel N and the used list by sentinel N + 1, which
// runs from the most recently used slot (next of its head) to the least recently used (prev).
#pragma once

template <int N>
struct SlotLists {
    static constexpr int kFreeHead = N;
    static constexpr int kUsedHead = N + 1;

    struct Link {
        int prev;
        int next;
    };
    Link links[N + 2];

    // Every slot on the free list in index order, the used list empty.
    void reset() {
        links[kFreeHead] = {kFreeHead, kFreeHead};
        links[kUsedHead] = {kUsedHead, kUsedHead};
        for (int i = 0; i < N; ++i) insertBefore(i, kFreeHead);
    }
    void unlink(int i) {
        links[links[i].prev].next = links[i].next;
        links[links[i].next].prev = links[i].prev;
        links[i] = {i, i};
    }
    // Inserts i just before `at`; before a sentinel means at the tail of its list.
    void insertBefore(int i, int at) {
        const int p = links[at].prev;
        links[i] = {p, at};
        links[p].next = i;
        links[at].prev = i;
    }
    // The number of slots on the list of sentinel `head`.
    int count(int head) const {
        int n = 0;
        for (int i = links[head].next; i != head; i = links[i].next) ++n;
        return n;
    }
    // Moves i to the head of the list of sentinel `head`.
    void toFront(int i, int head) {
        unlink(i);
        insertBefore(i, links[head].next);
    }
};
