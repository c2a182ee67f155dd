// Deliverables are linked from their static cores; this unit only gives CMake a source.
