/*
 * Links and unlinks items through pointers kept in the items themselves, so nothing here
 * allocates. An item's m_owner names the one list it is in: the add calls refuse an item that has
 * an owner, and Next, Prev and Remove refuse an item of another list. A linked item belongs to the
 * list until RemoveAll, which the destructor runs too, or Remove deletes it; Remove without
 * destroy hands it back to the caller.
 */
#include "GLList.h"

GLListItem::~GLListItem() = default;

GLList::~GLList() { RemoveAll(); }

GLListItem* GLList::Next(const GLListItem* item) const
{
    return item && item->m_owner == this ? item->m_next : nullptr;
}

GLListItem* GLList::Prev(const GLListItem* item) const
{
    return item && item->m_owner == this ? item->m_prev : nullptr;
}

void GLList::AddTop(GLListItem* item)
{
    if (!item || item->m_owner)
        return;
    item->m_owner = this;
    item->m_prev = nullptr;
    item->m_next = m_top;
    if (m_top)
        m_top->m_prev = item;
    else
        m_tail = item;
    m_top = item;
    ++m_count;
}

void GLList::AddTail(GLListItem* item)
{
    if (!item || item->m_owner)
        return;
    item->m_owner = this;
    item->m_next = nullptr;
    item->m_prev = m_tail;
    if (m_tail)
        m_tail->m_next = item;
    else
        m_top = item;
    m_tail = item;
    ++m_count;
}

bool GLList::Insert(GLListItem* after, GLListItem* item)
{
    if (!item || item->m_owner)
        return false;
    if (!after) {
        AddTop(item);
        return true;
    }
    if (after->m_owner != this)
        return false;
    item->m_owner = this;
    item->m_prev = after;
    item->m_next = after->m_next;
    if (after->m_next)
        after->m_next->m_prev = item;
    else
        m_tail = item;
    // Comes after the reads of after->m_next above, which still need the old neighbour.
    after->m_next = item;
    ++m_count;
    return true;
}

bool GLList::Remove(GLListItem* item, bool destroy)
{
    if (!item || m_count == 0 || item->m_owner != this)
        return false;
    if (item->m_prev)
        item->m_prev->m_next = item->m_next;
    else
        m_top = item->m_next;
    if (item->m_next)
        item->m_next->m_prev = item->m_prev;
    else
        m_tail = item->m_prev;
    --m_count;
    item->m_prev = item->m_next = nullptr;
    item->m_owner = nullptr;
    if (destroy)
        delete item;
    return true;
}

void GLList::RemoveAll()
{
    GLListItem* item = m_top;
    // Top, tail and count are reset before the first delete, so an item's destructor that looks at
    // this list finds it empty.
    m_top = m_tail = nullptr;
    m_count = 0;
    while (item) {
        GLListItem* next = item->m_next;
        item->m_prev = item->m_next = nullptr;
        item->m_owner = nullptr;
        delete item;
        item = next;
    }
}
