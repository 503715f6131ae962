#include "results/CResultsGrid.h"

CResultsGrid::CResultsGrid() = default;

CResultsGrid::~CResultsGrid() = default;
