#pragma once
#include <vector>

class DataBase;

// The variable database's section of a save: the marker byte 111, an int32
// table count and each table (DBTable::Write / DBTable::Read on the save
// stream while g_DBUseSaveBuffer is 1).

// Writes the section of db.
void DB_WriteVariableDBToSave(DataBase& db);

// Reads the section into db, then reads the item definitions again from the
// game's "BasicData/CDataBase.project" and brings the tables up to the present
// definitions (types the game gained since the save, items appended to a
// type). False when the stream ends before the count; a damaged table sets
// g_SaveOverrun.
bool DB_LoadVariableDBFromSave(DataBase& db);

// Gives table `type` of db `count` items of the given kinds (1 number, 2
// text), numbering them afresh in order; every row gains the new items with
// their initial values (numbers) or empty texts.
void DB_ExtendItems(DataBase& db, int type, const std::vector<int>& kinds, int count,
                    const std::vector<int>& initialValues);
