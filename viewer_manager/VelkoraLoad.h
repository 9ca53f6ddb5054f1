#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <VelkoraReadFolder.h>

class VistaDocItemVKV;

// What a loading task reports and polls. A wait dialog implements it; the defaults do nothing
// and never cancel.
class VelkoraLoadMonitor
{
public:
    virtual ~VelkoraLoadMonitor() = default;
    virtual void EnableCancel(bool) {}
    virtual void SetTitle(const std::wstring&) {}
    virtual void SetMsg(const std::wstring&) {}
    virtual void SetRange(int, int) {}
    virtual void SetPos(int) {}
    virtual bool IsCancel() const { return false; }
    // The flag behind IsCancel, for the reader and the element build to poll as they go;
    // null when there is none (then they are not stopped on the way).
    virtual const std::atomic<bool>* CancelFlag() const { return nullptr; }
};

// A monitor whose cancel request is a flag that another thread may set.
class VelkoraCancelFlagMonitor : public VelkoraLoadMonitor
{
public:
    explicit VelkoraCancelFlagMonitor(const std::atomic<bool>& cancel) : m_cancel(cancel) {}
    bool IsCancel() const override { return m_cancel.load(); }
    const std::atomic<bool>* CancelFlag() const override { return &m_cancel; }

private:
    const std::atomic<bool>& m_cancel;
};

// One stage of a load as a task object (what a wait dialog runs on its worker thread).
class VelkoraLoadTask
{
public:
    virtual ~VelkoraLoadTask() = default;
    // The task's body; `monitor` gets its progress and is polled for cancel.
    virtual bool Loop(VelkoraLoadMonitor& monitor) = 0;
};

// The point task: reads `path` as a point table, fills and normalizes the document's point
// store (x and y exchanged). False when cancelled (the store stays empty).
bool VelkoraLoadPointTask(VistaDocItemVKV& doc, const std::wstring& path, VelkoraLoadMonitor& monitor);

// Progress of the folder task, in a range 0 … VelkoraFolderProgressEnd: reading up to
// Build, building the elements up to Colour (in proportion to the records built), colours and
// arrow heads up to End.
enum : int
{
    VelkoraFolderProgressBuild = 400,
    VelkoraFolderProgressColour = 950,
    VelkoraFolderProgressEnd = 1000,
};

// The folder task: reads every table of `folder` in the layout (Detect: what the folder
// holds), builds the element tree (reading and building on every core when `parallel`; the
// monitor's cancel flag is polled as they go), colours the kinds and computes the arrow heads.
// On cancel or a failed build the element table is left empty and the result is false; a
// build that ran out of memory adds the diagnostic "not enough memory for <file>".
bool VelkoraLoadFolderTask(VistaDocItemVKV& doc, const std::wstring& folder, VelkoraFormatVersion version,
                           VelkoraLoadMonitor& monitor, bool parallel = true);

class VelkoraPointTask : public VelkoraLoadTask
{
public:
    VelkoraPointTask(VistaDocItemVKV& doc, std::wstring path) : m_doc(doc), m_path(std::move(path)) {}
    bool Loop(VelkoraLoadMonitor& monitor) override { return VelkoraLoadPointTask(m_doc, m_path, monitor); }
    const std::wstring& Path() const { return m_path; }

private:
    VistaDocItemVKV& m_doc;
    std::wstring m_path;
};

class VelkoraFolderTask : public VelkoraLoadTask
{
public:
    VelkoraFolderTask(VistaDocItemVKV& doc, std::wstring folder, VelkoraFormatVersion version)
        : m_doc(doc), m_folder(std::move(folder)), m_version(version)
    {}
    bool Loop(VelkoraLoadMonitor& monitor) override
    {
        return VelkoraLoadFolderTask(m_doc, m_folder, m_version, monitor);
    }
    const std::wstring& Folder() const { return m_folder; }
    VelkoraFormatVersion Version() const { return m_version; }

private:
    VistaDocItemVKV& m_doc;
    std::wstring m_folder;
    VelkoraFormatVersion m_version;
};

// Stages of the inspection, as its monitor's positions.
enum : int
{
    VelkoraInspectStopped = -1,
    VelkoraInspectIndex = 0,
    VelkoraInspectCheck = 1,
    VelkoraInspectDone = 2,
};

// The inspection after a folder task (a follow-up job of the document): builds the picking
// index of the kept tables and the element tree, the reference graph and the map checks. It
// reads the document under its lock taken shared without blocking (retrying while a load holds
// it) and stores the results under the lock taken exclusively the same way. False when
// cancelled or when no map is kept (the map then has no index).
bool VelkoraLoadInspectTask(VistaDocItemVKV& doc, VelkoraLoadMonitor& monitor);

// A whole load from a folder read already (velkora-inspect reads it to list its tables): the
// point store from its point table, then the element tree. Its tables are emptied. True when
// both stages succeeded.
bool VelkoraLoadRead(VistaDocItemVKV& doc, VelkoraReadResult& read, VelkoraLoadMonitor* monitor = nullptr);

// A whole load in one call, without dialogs: empties the document, loads folder/point.csv,
// then the folder, and arms the follow-up jobs (the inspection among them): they start with
// the first picture, or with doc.FollowUp().RunAndWait(). True when the first two succeeded.
// Without keep only what draws stays: the read tables are freed as their elements are built,
// the hidden rows of every area and line are left out and no follow-up job is armed (a
// picture that asks nothing of single records).
bool VelkoraLoadMap(VistaDocItemVKV& doc, const std::wstring& folder, VelkoraFormatVersion version,
                    VelkoraLoadMonitor* monitor = nullptr, bool keep = true);

// The diagnostic of a load that ran out of memory, or null.
const VelkoraDiagnostic* VelkoraFindOutOfMemory(const std::vector<VelkoraDiagnostic>& diagnostics);
