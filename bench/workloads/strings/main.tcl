proc build {} {
    set s ""
    for {set i 0} {$i < 3000000} {incr i} {
        append s "k$i,"
    }
    return $s
}
proc main {} {
    set s [build]
    set t [string repeat "xyz" 3000000]
    puts [expr {[string length $s] + [string length $t]}]
}
main
