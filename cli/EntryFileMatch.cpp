#include "EntryFileMatch.h"

#include "ArchiveReader.h"
#include "AsciiCase.h"

namespace {

bool PicksWithoutSuffix(const std::string& fileName, const std::string& entryName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string suffix = FoldedAscii(fileName.substr(dot));
    return (suffix == ".bmp" || (suffix == ".txt" && IsFontName(entryName))) &&
           NamePicks(fileName.substr(0, dot), entryName);
}

} // namespace

bool IsFontName(const std::string& name)
{
    return name.size() > 4 && FoldedAscii(name.substr(name.size() - 4)) == ".fnt";
}

std::vector<std::size_t> EntriesNamed(const CArchiveReader& archive, const std::string& fileName)
{
    std::vector<std::size_t> exact, withoutSuffix;
    for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
        const std::string entryName = archive.NameOf(archive.Entries()[i]);
        if (NamePicks(fileName, entryName))
            exact.push_back(i);
        else if (PicksWithoutSuffix(fileName, entryName))
            withoutSuffix.push_back(i);
    }
    return exact.empty() ? withoutSuffix : exact;
}

bool SameFont(const std::string& entryName, const std::string& a, const std::string& b)
{
    if (!IsFontName(entryName))
        return false;
    const auto stem = [](const std::string& path) { return path.substr(0, path.rfind('.')); };
    return a != b && stem(a) == stem(b);
}
