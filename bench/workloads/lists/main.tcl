proc main {} {
    set items {}
    for {set i 0} {$i < 5000000} {incr i} {
        lappend items $i
    }
    set total 0
    foreach element $items {
        incr total $element
    }
    set at [lsearch -exact -integer $items 4999999]
    set reversed [lreverse $items]
    puts $total
    puts $at
    puts [lindex $reversed 0]
    puts [llength $reversed]
}
main
