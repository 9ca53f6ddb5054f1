#pragma once

// Intrusive doubly linked list whose items are owned by the list.

class GLList;

class GLListItem
{
public:
    GLListItem() = default;
    GLListItem(const GLListItem&) = delete;
    GLListItem& operator=(const GLListItem&) = delete;
    virtual ~GLListItem();

    GLListItem* PrevItem() const { return m_prev; }
    GLListItem* NextItem() const { return m_next; }
    GLList* OwnerList() const { return m_owner; }

private:
    friend class GLList;
    GLListItem* m_prev = nullptr;
    GLListItem* m_next = nullptr;
    GLList* m_owner = nullptr;
};

class GLList : public GLListItem
{
public:
    GLList() = default;
    // A list that belongs to holder (its items' parent, as the holder tells them).
    explicit GLList(GLListItem* holder) : m_holder(holder) {}
    ~GLList() override;

    GLListItem* Holder() const { return m_holder; }

    int Count() const { return m_count; }
    GLListItem* Top() const { return m_top; }
    GLListItem* Tail() const { return m_tail; }
    // Neighbours of an item of this list; null at the ends or for a foreign item.
    GLListItem* Next(const GLListItem* item) const;
    GLListItem* Prev(const GLListItem* item) const;

    // Both ignore a null item and an item that already is in a list.
    void AddTop(GLListItem* item);
    void AddTail(GLListItem* item);
    // Links item behind after (at the top for a null after); false for a null item, an item
    // already in a list or an after that is not in this list.
    bool Insert(GLListItem* after, GLListItem* item);
    // Unlinks item; destroys it when destroy is set, else clears its links.
    bool Remove(GLListItem* item, bool destroy);
    // Destroys every item.
    void RemoveAll();

private:
    GLListItem* m_top = nullptr;
    GLListItem* m_tail = nullptr;
    GLListItem* m_holder = nullptr;
    int m_count = 0;
};
