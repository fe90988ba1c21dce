#include "PlyraUILogic/IdentifiablePoint_2Dim.h"

template class IdentifiablePoint_2Dim<int>;
template class IdentifiablePoint_2Dim<float>;
template class IdentifiablePoint_2Dim<double>;
