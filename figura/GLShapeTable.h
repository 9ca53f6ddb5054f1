#pragma once

#include "GLShape.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Map from unsigned 32-bit numbers (0 is never stored) to 64-bit values: a four-level radix
// tree keyed by the number's bytes, most significant first, with the highest issued number and
// a stack of released numbers.
class GLShapeHandle
{
public:
    GLShapeHandle();
    GLShapeHandle(const GLShapeHandle&) = delete;
    GLShapeHandle& operator=(const GLShapeHandle&) = delete;
    ~GLShapeHandle();

    // Stores value under a reused released number or under ++max; once max is the largest
    // number, under the lowest free one. 0 (nothing stored) when every number is in use.
    unsigned Issue(std::uint64_t value);
    // Stores value under no, replacing what is there; raises max to no. False for 0.
    bool Store(unsigned no, std::uint64_t value);
    // Clears no; lowers max when no is max, else remembers no for reuse.
    void Release(unsigned no);
    bool Has(unsigned no) const;
    // The value under no, 0 when none.
    std::uint64_t Get(unsigned no) const;
    // Drops every value, max and the released numbers.
    void Clear();

    unsigned Max() const;
    std::size_t Count() const; // values stored
    const std::vector<unsigned>& Released() const;
    std::size_t NodeCount() const; // live nodes below the root

private:
    struct Node;
    static unsigned FindFree(const Node* node, unsigned prefix);
    Node* m_root;
    unsigned m_max = 0;
    std::vector<unsigned> m_released;
    std::size_t m_nodes = 0;
};

// A shape tree under one root group, numbering every shape in it.
class GLShapeTable
{
public:
    // Numbers go to handleTable when given, else to the table's own store.
    explicit GLShapeTable(GLShapeHandle* handleTable = nullptr);
    // Own store; the source's shapes are cloned in (its property set is not copied).
    GLShapeTable(const GLShapeTable& src);
    GLShapeTable& operator=(const GLShapeTable&) = delete;
    virtual ~GLShapeTable();

    // Replaces dst's shapes by clones of this table's, numbered afresh.
    void CopyTo(GLShapeTable& dst) const;

    bool AddShape(GLShape* shape);
    bool AddShape(GLShape* shape, GLShape* after, unsigned no);
    // Appends a clone of source and records no -> clone's number; false (nothing added) for
    // no 0 or a clone that could not be made or added.
    bool AddShape(const GLShape* source, unsigned no);
    unsigned GetShapeNoRef(unsigned no) const;
    void ResetNoHandleTable();
    bool RemoveShape(GLShape* shape);
    void RemoveAll();
    // Takes every top shape out of the table without destroying it: the numbers of the
    // shapes are released and the caller owns them (to destroy them later, elsewhere).
    std::vector<GLShape*> DetachAll();
    // The same for one top shape; false (nothing changed) when it is not one.
    bool DetachShape(GLShape* shape);

    GLShape* GetShape(unsigned no);
    const GLShape* GetShape(unsigned no) const;
    GLShape* TopShape();
    GLShapeGroup* GetGroup();
    const GLShapeGroup* GetGroup() const;
    bool MoveTop(GLShape* shape);
    bool MoveTail(GLShape* shape);
    GLProperty& Property();
    const GLProperty& Property() const;
    GLShapeHandle* GetHandleTable() const;
    // The number-reference table (foreign number -> number here).
    const GLShapeHandle& GetNoHandleTable() const;

    void Draw(Brushwork& draw);

private:
    friend class GLShapeBlock;
    friend class GLShapeGroup;
    struct Body;

    // Whether the store has room for the unnumbered shapes of shape's subtree.
    bool canNumber(const GLShape* shape) const;
    void addShape(GLShape* shape, unsigned no);
    void removeShape(GLShape* shape);

    Body* m_body;
};

// The table type a document owns: numbering in its own store.
class GLShapeDrawing : public GLShapeTable
{
public:
    GLShapeDrawing();
    ~GLShapeDrawing() override;
};

using GLShapeCreator = GLShape* (*)();

// Process-wide registry of creators by class identifier, alive while any adder exists.
class GLShapeFactoryAdder
{
public:
    GLShapeFactoryAdder(unsigned short id, GLShapeCreator creator);
    GLShapeFactoryAdder(const GLShapeFactoryAdder&) = delete;
    GLShapeFactoryAdder& operator=(const GLShapeFactoryAdder&) = delete;
    ~GLShapeFactoryAdder();

    // The creator under id, null when none (or no registry).
    static GLShapeCreator Find(unsigned short id);
    static std::size_t RegistrySize();
};
