// A small map folder written by a test, read, and indexed.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelkoraQuery.h"
#include "VelkoraRoad.h"

// The tables of the small map, by file name. Every reference kind occurs:
//
//   4 ---3--- 3      points 1-4 at the corners of a 10 x 10 square (H 1), 5 and 6 beside it;
//   |  \      |      lines 1-4 run round it (1 -> 2 -> 3 -> 4), line 5 is the diagonal 1 -> 3;
//   4    5    2      area 1 is the square; lane 1 runs node 1 (point 1) -> node 2 (point 3),
//   |      \  |      lane 2 from node 2 on to node 3 (point 2).
//   1 ---1--- 2
inline std::map<std::string, std::string> SmallMap()
{
    return {
        {"point.csv", "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3\n"
                      "1,0,0,1,0,0,0,0,0,0\n"
                      "2,0,0,1,10,0,0,0,0,0\n"
                      "3,0,0,1,10,10,0,0,0,0\n"
                      "4,0,0,1,0,10,0,0,0,0\n"
                      "5,0,0,2,20,0,0,0,0,0\n"
                      "6,0,0,4.5,20,5,0,0,0,0\n"},
        {"line.csv", "ID,BPID,FPID,BLID,FLID\n"
                     "1,1,2,0,2\n"
                     "2,2,3,1,3\n"
                     "3,3,4,2,4\n"
                     "4,4,1,3,0\n"
                     "5,1,3,0,0\n"},
        {"area.csv", "ID,SLID,ELID\n1,1,4\n"},
        {"vector.csv", "ID,PID,Hang,Vang\n1,5,0,0\n2,6,90,90\n"},
        {"pole.csv", "ID,VID,Length,Dim\n1,1,5,0.3\n"},
        {"box.csv", "ID,PID1,PID2,PID3,PID4,Heigth\n1,1,2,3,4,2\n"},
        {"dtlane.csv", "ID,Dist,PID,Dir,Apara,R,Slope,Cant,LW,RW\n1,0,1,0,0,0,0,0,1.5,1.5\n"},
        {"node.csv", "ID,PID\n1,1\n2,3\n3,2\n"},
        {"lane.csv",
         "ID,DID,BLID,FLID,BNID,FNID,JCT,BLID2,BLID3,BLID4,FLID2,FLID3,FLID4,ClossID,Span,LCnt,Lno\n"
         "1,1,0,2,1,2,0,0,0,0,0,0,0,1,14.142,1,1\n"
         "2,1,1,0,2,3,0,0,0,0,0,0,0,0,10,1,1\n"},
        {"idx.csv", "No,Code,FileName\n"
                    "1,R001,道路縁.csv\n"
                    "2,R004,intersection.csv\n"
                    "3,P002,stopline.csv\n"
                    "4,P004,crosswalk.csv\n"
                    "5,K003,sign.csv\n"
                    "6,G05,gbox.csv\n"},
        {"道路縁.csv", "ID,LID,LinkID\n1,5,1\n"},
        {"intersection.csv", "ID,AID,LinkID\n1,1,1\n"},
        {"stopline.csv", "ID,LID,TLID,SignID,LinkID\n1,5,2,1,2\n"},
        {"crosswalk.csv", "ID,AID,Type,BdID,LinkID\n1,1,0,0,1\n2,1,1,1,1\n"},
        {"sign.csv", "ID,VID,PLID,Type,LinkID\n1,1,1,stop,1\n"},
        {"gbox.csv", "ID,BID,LinkID\n1,1,0\n"},
    };
}

// A map folder in the test's binary folder, read in the 1.10 layout and indexed.
class QueryMap
{
public:
    explicit QueryMap(const std::map<std::string, std::string>& files, const std::string& layout = "1.10",
                      int threads = 0)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_path = std::filesystem::path(VELKORA_TEST_BINARY_DIR) / "fixtures" / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        for (const auto& [file, bytes] : files)
            std::ofstream(m_path / file, std::ios::binary) << bytes;
        Open(m_path, layout, threads);
    }
    // An existing folder, read as it is.
    QueryMap(const std::filesystem::path& folder, const std::string& layout, int threads, bool)
    {
        Open(folder, layout, threads);
    }
    ~QueryMap()
    {
        m_graph.reset();
        if (!m_path.empty())
            std::filesystem::remove_all(m_path);
    }

    const VelkoraRefGraph& Graph() const { return *m_graph; }
    int ListResult() const { return m_listResult; }
    // The record of the table with that file name and that id.
    VelkoraRecordKey Key(const std::wstring& file, int id) const
    {
        for (int t = 0; t < m_graph->TableCount(); ++t)
            if (m_graph->Table(t).FileName == file)
                return m_graph->Find(t, id);
        return {};
    }

private:
    void Open(const std::filesystem::path& folder, const std::string& layout, int threads)
    {
        VelkoraFormatVersion version = VelkoraFormatDetect;
        VelkoraParseLayout(layout, version);
        VelkoraReadOptions options;
        options.threads = threads;
        m_read = VelkoraReadFolder(folder, version, options);
        m_listResult = m_read.listing;
        m_graph = std::make_unique<VelkoraRefGraph>(VelkoraQueryMapOf(m_read, folder), threads);
    }

    std::filesystem::path m_path;
    VelkoraReadResult m_read;
    int m_listResult = 0;
    std::unique_ptr<VelkoraRefGraph> m_graph;
};
