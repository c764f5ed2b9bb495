proc main {} {
    set total 0
    for {set i 1} {$i <= 60000000} {incr i} {
        incr total [expr {$i * 2}]
    }
    puts $total
}
main
