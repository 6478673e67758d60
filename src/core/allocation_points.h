// The allocations after which a command goes on with less: fewer tables or
// plots, a listing without its uniqueness check, DISCRIM without centroids
// or classification; and the look over a run before it runs, which then
// ends the run. Each passes through enter_allocation_point just before it
// allocates, so that tests can make it fail as a full memory would.
#pragma once

namespace kalv::core {

enum class AllocationPoint {
    TableCellList,     // TABLES: a table's cell list at the start of a group
    PlotCellList,      // SCATTERPLOT: a plot's cell list
    UniquenessLists,   // LISTDATA: the value lists of the uniqueness check, and their growth
    DiscrimCentroids,  // DISCRIM: the centroids' work array
    DiscrimScores,     // DISCRIM: the score and group arrays of the classification
    RunFileLook,       // the look over a run: the text of each run file it reads
    Count
};

// Throws std::bad_alloc when a test has made this allocation fail.
void enter_allocation_point(AllocationPoint point);

// For tests: the allocation at `point` fails once `successes` more have
// passed there; it fails once.
void fail_allocation_at(AllocationPoint point, int successes = 0);

// For tests: no allocation is made to fail.
void clear_allocation_failures();

}  // namespace kalv::core
