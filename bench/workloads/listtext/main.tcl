# A Tcl list's text is its serialised form. Each round copies the list (a
# fresh list has no text yet) and copies its text (a fresh text has not been
# parsed yet), so that both directions really run.
proc main {} {
    set items {}
    for {set i 0} {$i < 10000} {incr i} {
        switch [expr {$i % 4}] {
            0 {lappend items $i}
            1 {lappend items "item$i"}
            2 {lappend items [expr {$i + 0.5}]}
            3 {lappend items [list $i "n$i"]}
        }
    }
    for {set round 0} {$round < 500} {incr round} {
        set packed ""
        append packed [lrange $items 0 end]
        set decoded $packed
        llength $decoded
    }
    set total 0
    set letters 0
    set nested 0
    foreach element $decoded {
        if {[string is integer -strict $element]} {
            incr total $element
        } elseif {[string is double -strict $element]} {
            continue
        } elseif {[llength $element] > 1} {
            incr nested [llength $element]
        } else {
            incr letters [string length $element]
        }
    }
    puts [llength $decoded]
    puts $total
    puts $letters
    puts $nested
}
main
