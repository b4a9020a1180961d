// Writes a C++ source holding every given file as a byte array, keyed by its
// path relative to the web root, for the static file table of the server.
// An argument NAME=PATH embeds a file from outside the web root (a font or a
// script from an installed package) under the web path NAME.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: embed_gen ROOT OUT FILE|NAME=PATH...\n");
    return 2;
  }
  std::string root = argv[1];
  if (!root.empty() && root.back() != '/') root += '/';
  std::ostringstream out;
  out << "// Generated from web/ at build time; do not edit.\n"
         "#include \"core/static_files.h\"\n"
         "namespace vantorel {\nnamespace {\n";
  std::vector<std::string> names;
  for (int i = 3; i < argc; ++i) {
    std::string path = argv[i];
    std::string name;
    if (auto eq = path.find('='); eq != std::string::npos) {
      name = path.substr(0, eq);
      path = path.substr(eq + 1);
    } else if (path.compare(0, root.size(), root) == 0) {
      name = path.substr(root.size());
    } else {
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "embed_gen: cannot read %s\n", path.c_str());
      return 1;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out << "const unsigned char f" << names.size() << "[] = {";
    for (size_t k = 0; k < data.size(); ++k) {
      if (k % 32 == 0) out << "\n";
      out << static_cast<unsigned>(static_cast<unsigned char>(data[k])) << ",";
    }
    out << "0};\n";
    names.push_back(name);
  }
  out << "}  // namespace\n\nconst std::vector<EmbeddedFile>& embeddedFiles() {\n"
         "  static const std::vector<EmbeddedFile> files = {\n";
  for (size_t i = 0; i < names.size(); ++i) {
    out << "    {\"" << names[i] << "\", std::string_view(reinterpret_cast<const char*>(f" << i
        << "), sizeof(f" << i << ") - 1)},\n";
  }
  out << "  };\n  return files;\n}\n}  // namespace vantorel\n";
  std::string text = out.str();
  std::ifstream old(argv[2], std::ios::binary);
  std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  if (previous == text) return 0;
  std::ofstream dst(argv[2], std::ios::binary | std::ios::trunc);
  dst << text;
  return dst ? 0 : 1;
}
