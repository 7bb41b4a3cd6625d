/*
 * Maps an edited file back to the archive entries it stands for. It tries the file's own name
 * first, then its name less a .bmp or .txt suffix. It also tells when two files are the two halves
 * of one font.
 */
#include "EntryFileMatch.h"

#include "EntryNameIndex.h"
#include "AsciiCase.h"

bool IsFontName(const std::string& name)
{
    return name.size() > 4 && FoldedAscii(name.substr(name.size() - 4)) == ".fnt";
}

std::vector<std::size_t> EntriesNamed(const CEntryNameIndex& names, const std::string& fileName)
{
    const std::vector<std::size_t> exact = names.Picked(fileName);
    const std::size_t dot = fileName.rfind('.');
    if (!exact.empty() || dot == std::string::npos)
        return exact;
    const std::string suffix = FoldedAscii(fileName.substr(dot));
    std::vector<std::size_t> withoutSuffix;
    // Suffixes compare without case: "arial.fnt.TXT" picks the font arial.fnt, while
    // "intro.dat.txt" picks nothing, as .txt keeps only fonts.
    for (const std::size_t i : names.Picked(fileName.substr(0, dot)))
        if (suffix == ".bmp" || (suffix == ".txt" && IsFontName(names.NameOf(i))))
            withoutSuffix.push_back(i);
    return withoutSuffix;
}

bool SameFont(const std::string& entryName, const std::string& a, const std::string& b)
{
    if (!IsFontName(entryName))
        return false;
    const auto stem = [](const std::string& path) { return path.substr(0, path.rfind('.')); };
    return a != b && stem(a) == stem(b);
}
