# Bash completion for brevinor, brevinor-check, brevinor-shot and
# brevinor-export: their options, the code pages of --codepage, the formats of
# brevinor-shot --format, and for DISK the folders and the files whose names end
# as archives and disk images do, and after FILE// the disks inside the archive
# or image FILE (as brevinor-check --list-disks names them). The build puts in
# brevinor-export's options from the program's own table of them.

# Archives and images brevinor reads as disks, by the endings they usually have.
_brevinor_disk_endings='zip|lzh|lha|7z|cab|tar|tgz|tbz|tbz2|txz|gz|bz2|xz|zst|lz|lzma|iso|img|ima|vfd|dsk|flp'

# After FILE//, the disks inside FILE that begin with the word; true when the
# word is of that form.
_brevinor_complete_inside() {
    local word=$1 file=${1%%//*} disk
    [[ $word == *//* && -f $file ]] || return 1
    while IFS= read -r disk; do
        [[ $file//$disk == "$word"* ]] && COMPREPLY+=("$file//$disk")
    done < <(brevinor-check --list-disks -- "$file" 2>/dev/null)
    return 0
}

# Offers folders and archives or images beginning with the word being completed;
# without the bash-completion package, folders and files of any name.
_brevinor_complete_disk() {
    local cur=$1  # _filedir completes the caller's $cur
    _brevinor_complete_inside "$cur" && return
    if declare -F _filedir >/dev/null; then
        _filedir "@($_brevinor_disk_endings)"
    else
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

# The option whose value is being completed: "--codepage=85" comes as the words
# --codepage, = and 85.
_brevinor_option_before() {
    local previous=${COMP_WORDS[COMP_CWORD-1]}
    if [[ $previous == = && COMP_CWORD -ge 2 ]]; then
        previous=${COMP_WORDS[COMP_CWORD-2]}
    fi
    printf '%s' "$previous"
}

# Completes a program's options (OPTIONS), the values of the options that take
# one, and DISK; true when it has completed the word.
_brevinor_complete() {
    local options=$1 word=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    case $(_brevinor_option_before) in
        --codepage)
            COMPREPLY=($(compgen -W '437 737 775 850 852 855 857 860 861 862 863 865 866 869' \
                         -- "$word"))
            return ;;
        --format)
            COMPREPLY=($(compgen -W 'png svg html ans txt' -- "$word"))
            return ;;
        --keys|-j|--jobs)
            return ;;
        -o|--output)  # brevinor-export's FOLDER, brevinor-shot's FILE
            compopt -o filenames 2>/dev/null
            if [[ ${COMP_WORDS[0]##*/} == brevinor-export ]]; then
                COMPREPLY=($(compgen -d -- "$word"))
            else
                COMPREPLY=($(compgen -f -- "$word"))
            fi
            return ;;
        --collection|--name-of|--list)  # brevinor-export's DIR
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$word"))
            return ;;
        --pagefind)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$word"))
            return ;;
    esac
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _brevinor_complete_disk "$word"
            return
        fi
    done
    if [[ $word == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$word"))
        return
    fi
    _brevinor_complete_disk "$word"
}

_brevinor() {
    _brevinor_complete '-h --help -V --version --mono --color --colour --codepage --'
}

_brevinor_check() {
    _brevinor_complete '-h --help -V --version --list-disks --codepage --'
}

_brevinor_shot() {
    _brevinor_complete '-o --keys --every --format --no-cursor --mono --color --colour --codepage
                        -h --help -V --version --'
}

_brevinor_export() {
    _brevinor_complete '@BREVINOR_EXPORT_WORDS@'
}

complete -F _brevinor brevinor
complete -F _brevinor_check brevinor-check
complete -F _brevinor_shot brevinor-shot
complete -F _brevinor_export brevinor-export
