#pragma once

#include <map>
#include <string>

// Table names as SQL for Access takes them, and the aliases a statement gives them.
namespace SqlNames {

// An ASCII letter, then ASCII letters, digits and "_".
bool IsPlainIdentifier(const std::string& name);
// A word of Access SQL that a bare name may not be, in any case.
bool IsAccessReservedWord(const std::string& name);
// The name as a statement takes it: bare when it is a plain identifier and no reserved word,
// else in brackets; a name holding "]", which brackets cannot hold, goes between the driver's
// identifier quote characters (`quote`, doubled inside the name), or in brackets when the driver
// has none.
std::string TableReference(const std::string& name, const std::string& quote);
// The name without its brackets or quote characters, when it has them.
std::string Unquoted(const std::string& reference);
// The aliases that the FROM and JOIN clauses of the text give their tables ("FROM Orders o",
// "JOIN [Order Details] AS d"): each alias in upper case, with the table as the text names it.
std::map<std::string, std::string> Aliases(const std::string& text);
// The name in upper case (ASCII letters only), for comparing names as Access does.
std::string Upper(std::string name);

}  // namespace SqlNames
