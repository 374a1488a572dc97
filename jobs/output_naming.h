// Naming of output files: every path is UTF-8 text and may hold spaces and any character.
#pragma once

#include <cstdint>
#include <string>

// The file name part of path: the text after its last "/" (the whole path without one).
std::string file_name_of(const std::string& path);

// The extension of path's file name, from its last "." to the end, dot included; "" without one.
std::string file_extension(const std::string& path);

// Whether path's file name holds a "." (the launchers refuse a source without one).
bool has_file_extension(const std::string& path);

// The cut launcher's preset output name: the source's file name cut before its last "."
// (empty when the file name holds no ".").
std::string source_base_name(const std::string& source_path);

// The typed output name without / \ : * ? < > | @ (everything else, the double quote too, kept).
std::string clean_output_name(const std::string& name);

// folder + "/" + name + extension (no second "/" when folder already ends in one).
std::string compose_output_path(const std::string& folder, const std::string& name,
                                const std::string& extension);

// path when nothing exists there, else the first free stem(N)tail for N = 0, 1, 2 ...,
// the stem/tail split taken at the last "." of the file name (no tail without one).
std::string unique_output_path(const std::string& path);
