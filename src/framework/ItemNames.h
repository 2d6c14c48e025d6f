#pragma once
// How a page item names a value its write recorded, for what a failure leaves owed.
#include <vector>

class CConfigObjProcess;
struct WriteBack;

// Names value as the item's control shows it (ShownTextOf): the text, or its language string.
void NameByShownText(const CConfigObjProcess& item, WriteBack* value, const std::vector<WriteBack>& record);
