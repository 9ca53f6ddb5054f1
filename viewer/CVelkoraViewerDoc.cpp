/*
 * Creates the map document item, hands it itself, deletes it at the end.
 */
#include "CVelkoraViewerDoc.h"

#include <VistaDocItemVKV.h>

CVelkoraViewerDoc::CVelkoraViewerDoc(QObject* parent) : QObject(parent), m_item(new VistaDocItemVKV)
{
    m_item->Init(Vista::GetApp(), this);
}

CVelkoraViewerDoc::~CVelkoraViewerDoc() { delete m_item; }
