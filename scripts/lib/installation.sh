# The installation folder that scripts/install and scripts/package lay out
# (sourced): what `cmake --install` puts under a prefix, with the marker
# "tavik-app.bundle.json" that lets the program's update replace the folder
# in place. The caller sets `script` and sources build.sh first.

# lay_out_installation BUILD_DIR FOLDER: FOLDER exists and is empty.
lay_out_installation() {
  local build=$1 folder=$2
  cmake --install "$build" --prefix "$folder" >/dev/null
  cmake --install "$build" --prefix "$folder" --component bundle >/dev/null
  [ -x "$folder/bin/tavik-app" ] && [ -f "$folder/tavik-app.bundle.json" ] \
    || { say "$build did not install bin/tavik-app and the marker: is it built?"; return 1; }
}

# desktop_exec PATH: PATH as the one word of a desktop entry's Exec key
# (quoted when it holds a reserved character; "%" doubled).
desktop_exec() {
  local path=$1
  case $path in
    *$'\n'* | *$'\r'* | *$'\t'*)
      say "a path with a line break or a tab cannot go into a desktop entry: $path"
      return 1
      ;;
  esac
  path=${path//%/%%}
  case $path in
    *[!A-Za-z0-9_./+-]*)
      # Quoting escapes \ " ` $; the string value escapes each \ once more.
      path=$(printf '%s' "$path" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')
      printf '"%s"' "$path"
      ;;
    *) printf '%s' "$path" ;;
  esac
}

# write_desktop_entry SOURCE PROGRAM TARGET: SOURCE with Exec and TryExec naming PROGRAM.
write_desktop_entry() {
  local source=$1 program=$2 target=$3 word
  word=$(desktop_exec "$program")
  {
    while IFS= read -r line || [ -n "$line" ]; do
      case $line in
        Exec=*) printf 'Exec=%s\n' "$word" ;;
        TryExec=*) ;;
        *) printf '%s\n' "$line" ;;
      esac
    done <"$source"
  } >"$target.new"
  mv "$target.new" "$target"
}
